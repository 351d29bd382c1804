/*
 * Pins the loaded shared libraries in address sanitizer builds and compiles to an empty function
 * in others.
 */
#include "host/leak_check.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZARNITH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARNITH_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(ZARNITH_ADDRESS_SANITIZER)
#include <dlfcn.h>
#include <link.h>
#endif

namespace zarnith {

void pinLoadedLibrariesForLeakCheck() {
#if defined(ZARNITH_ADDRESS_SANITIZER)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                // RTLD_NOLOAD finds the library without loading it and RTLD_NODELETE marks it
                // permanent, so dlclose gives back just this handle.
                if (void* handle = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
            }
            return 0;
        },
        nullptr);
#endif
}

}  // namespace zarnith
