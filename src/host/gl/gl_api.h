// The OpenGL entry points the device uses: OpenGL 3.3 core through libepoxy on the desktop,
// OpenGL ES 3.0 (WebGL 2) in the browser build, which defines ZARNITH_GLES.
#pragma once

#if defined(ZARNITH_GLES)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
