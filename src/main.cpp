// The desktop program: the command line, the run's log, the SDL/OpenGL host, then the one
// game object, created and run.
#include "app/game_app.h"
#include "host/command_line.h"
#include "host/data_folder.h"
#include "host/desktop_host.h"
#include "host/leak_check.h"
#include "host/run_log.h"
#include "platform/host.h"
#include "platform/status.h"
#include "platform/warning_sink.h"
#include "platform/windowing.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Enters the data folder: the command line's, else the installed one, else the working
// directory as it is. False (with the reason) when the folder cannot be entered.
bool enterDataFolder(const std::string& asked) {
    const std::string folder =
        !asked.empty() ? asked : zarnith::installedDataFolder(ZARNITH_INSTALLED_GAME_DIR, ZARNITH_INSTALLED_DATA_DIR);
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
        zarnith::logWarning("cannot use the data folder %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    char current[PATH_MAX];
    zarnith::logInfo("data folder: %s", getcwd(current, sizeof(current)) != nullptr ? current : "(unknown)");
    return true;
}

int play(const zarnith::CommandLine& options) {
    zarnith::openRunLog(zarnith::defaultRunLogPath());
    // The game's own warnings (an ignored key binding) go to the run log too.
    zarnith::setWarningSink([](const char* text) { zarnith::logWarning("%s", text); });
    zarnith::logInfo("version: zarnith %s", ZARNITH_VERSION);
    if (!enterDataFolder(options.dataFolder())) return ExitFailure;

    zarnith::DesktopHost host;
    if (!host.loadWindowIcon("zarnith-icon.png")) zarnith::logInfo("window icon: none (zarnith-icon.png not read)");
    zarnith::installHost(&host);

    int exitCode = 0;
    {
        zarnith::GameApp game;
        if (options.display() == zarnith::CommandLine::Display::Windowed) game.startWindowed = 1;
        if (options.display() == zarnith::CommandLine::Display::FullScreen) game.startWindowed = 0;
        // A failed create has already shown its message.
        if (zarnith::FAILED(game.create(zarnith::GetModuleHandleA(nullptr)))) {
            exitCode = ExitFailure;
        } else {
            // Sanitizer builds: the OpenGL driver's modules stay loaded, so its leaks are named.
            zarnith::pinLoadedLibrariesForLeakCheck();
            exitCode = game.run();
            if (zarnith::FAILED(game.exitError)) exitCode = ExitFailure;
        }
        if (exitCode == ExitFailure) zarnith::logInfo("ended on an error (exit status 1)");
    }
    zarnith::installHost(nullptr);
    zarnith::closeRunLog();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    const zarnith::CommandLine options = zarnith::CommandLine::parse(argc, argv);
    switch (options.action()) {
        case zarnith::CommandLine::Action::Help:
            std::fputs(zarnith::CommandLine::usage(), stdout);
            return 0;
        case zarnith::CommandLine::Action::Version:
            std::printf("zarnith %s\n", ZARNITH_VERSION);
            return 0;
        case zarnith::CommandLine::Action::UsageError:
            zarnith::logWarning("%s", options.error().c_str());
            std::fputs(zarnith::CommandLine::usage(), stderr);
            return ExitUsage;
        case zarnith::CommandLine::Action::Play:
            break;
    }
    return play(options);
}
