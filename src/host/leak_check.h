// Help for the leak checker of sanitizer builds. The OpenGL driver unloads its own modules
// when its last context goes, and the leak checker cannot name a module that is gone, so the
// driver's own leaks could not be told from ours (nor suppressed by name).
#pragma once

namespace zarnith {

// In a build with the address sanitizer: keeps every library loaded now (the OpenGL driver's
// modules among them, once a device exists) loaded for the rest of the process. Does nothing
// in other builds.
void pinLoadedLibrariesForLeakCheck();

}  // namespace zarnith
