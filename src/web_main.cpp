// The browser program: the settings folder restored from IndexedDB, then the web host and
// the one game object, its main loop run in turns from the browser's animation frames.
#include "app/game_app.h"
#include "app/game_types.h"
#include "host/run_log.h"
#include "host/web/web_host.h"
#include "host/web/web_page.h"
#include "platform/host.h"
#include "platform/status.h"
#include "platform/warning_sink.h"
#include "platform/windowing.h"

#include <emscripten/emscripten.h>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// Where the page's loader puts the data set, and the folder kept in IndexedDB.
constexpr const char* DataFolder = "/data";
constexpr const char* SettingsFolder = "/settings";
constexpr const char* SettingsPath = "/settings/zarnith.reg";

zarnith::WebHost* host = nullptr;
zarnith::GameApp* game = nullptr;
zarnith::GameState lastState = zarnith::GameState::Attract;

// The desktop game saves its settings and hall of fame when it ends; a page is more often
// closed than ended, so they are also saved when the player leaves the options or the hall
// of fame's initials, and when the page goes out of sight.
void keepSettings() {
    if (game != nullptr) game->saveSettings();
}

bool savesOnLeaving(zarnith::GameState state) {
    return state == zarnith::GameState::OptionsMenu || state == zarnith::GameState::EnterInitials;
}

void endGame(int exitCode) {
    emscripten_cancel_main_loop();
    delete game;
    game = nullptr;
    zarnith::installHost(nullptr);
    delete host;
    host = nullptr;
    zarnith::logInfo("ended (exit status %d)", exitCode);
    zarnith_web_game_ended(exitCode);
}

void frame() {
    int exitCode = 0;
    if (game == nullptr) return;
    if (!game->runTurn(&exitCode)) {
        endGame(zarnith::FAILED(game->exitError) ? 1 : exitCode);
        return;
    }
    if (game->gameState != lastState && savesOnLeaving(lastState)) keepSettings();
    lastState = game->gameState;
}

}  // namespace

// The game's state by name ("MainMenu", "Playing" ...), empty before the game runs: for the
// page's scripts and the browser tests, as the simulator's dumps give it on the desktop.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zarnithGameState() {
    if (game == nullptr) return "";
    const char* name = zarnith::gameStateName(game->gameState);
    return name != nullptr ? name : "";
}

// Called by the page once the settings folder holds what IndexedDB kept.
extern "C" EMSCRIPTEN_KEEPALIVE void zarnithStart() {
    if (game != nullptr) return;
    if (chdir(DataFolder) != 0) {
        zarnith::logWarning("cannot use the data folder %s: %s", DataFolder, std::strerror(errno));
        return;
    }
    zarnith::logInfo("data folder: %s", DataFolder);
    host = new zarnith::WebHost(SettingsPath);
    host->webWindows().setHiddenHandler(keepSettings);
    zarnith::installHost(host);
    game = new zarnith::GameApp;
    game->startWindowed = 1;
    // A failed create has already shown its message.
    if (zarnith::FAILED(game->create(zarnith::GetModuleHandleA(nullptr)))) {
        endGame(1);
        return;
    }
    emscripten_set_main_loop(frame, 0, 0);
}

int main() {
    zarnith::setWarningSink([](const char* text) { zarnith::logWarning("%s", text); });
    zarnith::logInfo("version: zarnith %s (browser)", ZARNITH_VERSION);
    // The settings folder lives in IndexedDB: read back first, then the game starts.
    zarnith_web_mount_storage(SettingsFolder);
    return 0;
}
