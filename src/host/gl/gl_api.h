// The OpenGL entry points the device uses: through libepoxy on the desktop, OpenGL 3.3 core or,
// with ZARNITH_GLES (the OpenGL ES 3.0 forms of the device), OpenGL ES 3.0 as the tests run it;
// emscripten's WebGL 2 in the browser build.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
