// The log of the last run: start-up facts and every warning, kept at
// $XDG_STATE_HOME/zarnith/zarnith.log (or ~/.local/state/zarnith/zarnith.log) so that a player
// can attach it to a bug report. Warnings also go to standard error as one line each. Until
// the program opens the log (the simulator and the tests never do) warnings only go to
// standard error and facts go nowhere.
#pragma once

#include <string>

namespace zarnith {

// A warning for the player: one line on standard error, and in the run's log once it is open.
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A start-up fact for the run's log only.
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Starts the log of this run at path, replacing the previous run's, and makes its folder
// when missing. False (with the reason as a warning) when it cannot be written; the run
// then goes on with standard error only.
bool openRunLog(const std::string& path);
void closeRunLog();
// The path of the open log; empty while none is open.
const std::string& runLogPath();

// $XDG_STATE_HOME/zarnith/zarnith.log, else $HOME/.local/state/zarnith/zarnith.log; empty
// when neither names an absolute folder.
std::string defaultRunLogPath();

}  // namespace zarnith
