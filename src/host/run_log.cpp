#include "host/run_log.h"

#include <cstdarg>
#include <cstdio>

namespace zarnith {

// Each warning is one line: the program's name, the message, the end of the line, written
// in one call so that lines of a run never interleave.
void logWarning(const char* format, ...) {
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    std::fprintf(stderr, "zarnith: %s\n", line);
}

// This build keeps no log file, so start-up facts go nowhere.
void logInfo(const char*, ...) {}

}  // namespace zarnith
