// The program's command line: what the player asks of this start.
#pragma once

#include <string>

namespace zarnith {

class CommandLine {
public:
    enum class Action { Play, Help, Version, UsageError };
    enum class Display { AsSaved, Windowed, FullScreen };

    // --help (-h), --version, --windowed, --fullscreen, --data DIR (or --data=DIR); of
    // --windowed and --fullscreen, and of several --data, the last one counts. Anything else
    // is a usage error, with error() saying which argument.
    static CommandLine parse(int argc, const char* const* argv);
    // The text of --help.
    static const char* usage();

    Action action() const { return action_; }
    Display display() const { return display_; }
    // Empty when --data was not given.
    const std::string& dataFolder() const { return dataFolder_; }
    const std::string& error() const { return error_; }

private:
    Action action_ = Action::Play;
    Display display_ = Display::AsSaved;
    std::string dataFolder_;
    std::string error_;
};

}  // namespace zarnith
