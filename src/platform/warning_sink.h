// Where warnings of the layers that cannot see the host's run log go. The program points
// this at its run log; until then a warning is one line on standard error.
#pragma once

namespace zarnith {

using WarningSink = void (*)(const char* text);

// nullptr restores the standard-error line.
void setWarningSink(WarningSink sink);
void reportWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zarnith
