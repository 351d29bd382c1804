/*
 * Turns the program's arguments into one CommandLine value in a single pass from left to right.
 * Display and folder options are gathered as they come, while help, version and the first error
 * end the pass at once. The caller should therefore look at action() before using the rest.
 */
#include "host/command_line.h"

#include <cstring>

namespace zarnith {

// This text is written by hand, so a change to the options in parse() has to be repeated here.
const char* CommandLine::usage() {
    return "Usage: zarnith [OPTION]...\n"
           "Zarnith, a single-player space shooter: clear eight waves of asteroids and enemy ships.\n"
           "\n"
           "  --windowed      start in a window (for this start; the game saves what you use)\n"
           "  --fullscreen    start full screen (for this start; the game saves what you use)\n"
           "  --data DIR      read the game's data from DIR (default: the installed data folder\n"
           "                  when the game is installed, else the working directory)\n"
           "  -h, --help      show this help and exit\n"
           "  --version       show the version and exit\n"
           "\n"
           "Settings: $XDG_CONFIG_HOME/zarnith/settings.reg (~/.config/zarnith/settings.reg).\n"
           "Log of the last run: $XDG_STATE_HOME/zarnith/zarnith.log (~/.local/state/zarnith/zarnith.log).\n"
           "Exit status: 0 after a normal end, 1 when the game cannot start or ends on an error,\n"
           "2 for a wrong command line.\n";
}

// Order decides between competing actions: "--help --bad" shows the help, but "--bad --help" is a
// usage error.
CommandLine CommandLine::parse(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        // A null entry is treated as an empty argument, which the last branch refuses.
        const char* argument = argv[i] != nullptr ? argv[i] : "";
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            line.action_ = Action::Help;
            return line;
        }
        if (std::strcmp(argument, "--version") == 0) {
            line.action_ = Action::Version;
            return line;
        }
        if (std::strcmp(argument, "--windowed") == 0) {
            line.display_ = Display::Windowed;
        } else if (std::strcmp(argument, "--fullscreen") == 0) {
            line.display_ = Display::FullScreen;
        } else if (std::strcmp(argument, "--data") == 0) {
            // Whatever follows is taken as the folder, even with a leading dash: "--data
            // --windowed" names a folder called "--windowed".
            if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == '\0') {
                line.action_ = Action::UsageError;
                line.error_ = "option '--data' needs a folder";
                return line;
            }
            // Steps past the folder, so the loop does not read it as an argument of its own.
            line.dataFolder_ = argv[++i];
        } else if (std::strncmp(argument, "--data=", 7) == 0) {
            // 7 is the length of "--data=", so this is the first character of the folder.
            if (argument[7] == '\0') {
                line.action_ = Action::UsageError;
                line.error_ = "option '--data' needs a folder";
                return line;
            }
            line.dataFolder_ = argument + 7;
        } else {
            line.action_ = Action::UsageError;
            line.error_ = std::string(argument[0] == '-' ? "unknown option '" : "unexpected argument '") + argument + "'";
            return line;
        }
    }
    return line;
}

}  // namespace zarnith
