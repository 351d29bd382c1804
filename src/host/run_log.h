// What the program tells the player and the maintainer about a run.
#pragma once

namespace zarnith {

// A warning for the player: one line on standard error, and in the run's log once it is open.
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A start-up fact for the run's log only.
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zarnith
