/*
 * Formats a warning into a stack buffer, cutting it at 511 characters, and hands it to the
 * installed sink or else to standard error.
 */
#include "platform/warning_sink.h"

#include <cstdarg>
#include <cstdio>

namespace zarnith {

namespace {

WarningSink currentSink = nullptr;

}  // namespace

void setWarningSink(WarningSink sink) { currentSink = sink; }

void reportWarning(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (currentSink != nullptr) {
        // The text dies with this call, so a sink that keeps it must copy it.
        currentSink(text);
        return;
    }
    std::fprintf(stderr, "zarnith: %s\n", text);
}

}  // namespace zarnith
