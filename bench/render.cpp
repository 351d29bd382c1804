// Frame rates on the OpenGL device: the game's full play frame (wave 8, cockpit view, the
// generated data set) against a bare Clear + Present loop on the same device, in the same
// run, at 640 x 480 and 1280 x 720. The real game runs under the simulator with `device gl`
// (vsync off, a fixed 20 ms step per frame); the bare loop runs on the game's own device,
// in rounds that alternate with stretches of play. Needs a display: run it as `xvfb-run -a bench/render`.
#include "app/game_app.h"
#include "sim/sim_script.h"
#include "sim/simulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

using namespace zarnith;

namespace {

// Rounds of a bare stretch followed by a play stretch, so that a busy machine slows both
// alike; the rates are the totals over all rounds.
constexpr int Rounds = 6;
constexpr int BareFramesPerRound = 200;
constexpr int PlayFramesPerRound = 60;

using Clock = std::chrono::steady_clock;

// From the title through the menus to wave 8: the wave is chosen during its introduction,
// before the wave's contents are made. Then a settling stretch and the rounds; each round
// starts at a `dump` directive (where the bare loop runs) and restores the ship's health
// so the player's ship is not lost.
std::string playScript(const std::string& settingsPath, int width, int height) {
    std::ostringstream s;
    s << "data " << ZARNITH_DATA_DIR << "\nsettings " << settingsPath << "\nsize " << width << ' ' << height
      << "\ndevice gl\n"
      << "frames 30\n";
    const char* const states[] = {"MainMenu", "DifficultyMenu", "Briefing", "WaveIntro"};
    for (const char* state : states) s << "hold RETURN\nframes 1\nrelease\nuntil " << state << " 400\nframes 10\n";
    s << "set wave 8\nuntil Playing 1000\nframes 50\n";
    for (int round = 0; round < Rounds; ++round) s << "dump\nset ship.health 1\nframes " << PlayFramesPerRound << '\n';
    s << "quit\n";
    return s.str();
}

struct Rates {
    double bare = 0.0;
    double play = 0.0;
    bool stayedInPlay = true;
};

double seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

void bareLoop(IDirect3DDevice8* device) {
    for (int i = 0; i < BareFramesPerRound; ++i) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
}

bool measure(const std::string& settingsPath, int width, int height, Rates* rates) {
    SimScript script;
    const SimParseResult parsed = parseSimScript(playScript(settingsPath, width, height), &script);
    if (!parsed.ok) {
        std::fprintf(stderr, "render: %s\n", parsed.error().c_str());
        return false;
    }

    std::ostringstream out, err;
    Simulator simulator(script, out, err);
    bool playing = false;  // a play stretch is being timed
    Clock::time_point playStart;
    uint64_t playFirstFrame = 0;
    Clock::duration bareTime{}, playTime{};
    uint64_t bareFrames = 0, playFrames = 0;
    simulator.observeDirectives([&](size_t index, GameApp& game) {
        const SimOp op = script.directives[index].op;
        if (op != SimOp::Dump && op != SimOp::Quit) return;
        if (playing) {
            playTime += Clock::now() - playStart;
            playFrames += simulator.framesRun() - playFirstFrame;
            rates->stayedInPlay = rates->stayedInPlay && game.gameState == GameState::Playing;
            playing = false;
        }
        if (op == SimOp::Quit) return;
        const Clock::time_point bareStart = Clock::now();
        bareLoop(game.device);
        bareTime += Clock::now() - bareStart;
        bareFrames += BareFramesPerRound;
        playing = true;
        playFirstFrame = simulator.framesRun();
        playStart = Clock::now();
    });
    if (simulator.run() != Simulator::Done || playFrames == 0) {
        std::fprintf(stderr, "render: the game did not reach wave 8 at %dx%d:\n%s", width, height, err.str().c_str());
        return false;
    }
    rates->bare = static_cast<double>(bareFrames) / seconds(bareTime);
    rates->play = static_cast<double>(playFrames) / seconds(playTime);
    return true;
}

}  // namespace

int main() {
    const char* displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || displayName[0] == '\0') {
        std::fprintf(stderr, "render: no display; run it as `xvfb-run -a bench/render`\n");
        return 1;
    }
    // Settings of its own (windowed), so a player's settings are never touched.
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(error) / ("zarnith-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, error);
    const std::string settingsPath = (folder / "settings.reg").string();
    {
        std::ofstream settings(settingsPath);
        settings << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n"
                    "\"Windowed\"=dword:00000001\n";
    }

    int status = 0;
    const int sizes[2][2] = {{640, 480}, {1280, 720}};
    std::printf("%-10s %12s %12s %8s\n", "size", "bare fps", "play fps", "ratio");
    for (const auto& size : sizes) {
        Rates rates;
        if (!measure(settingsPath, size[0], size[1], &rates)) {
            status = 1;
            continue;
        }
        char label[32];
        std::snprintf(label, sizeof label, "%dx%d", size[0], size[1]);
        std::printf("%-10s %12.1f %12.1f %8.3f%s\n", label, rates.bare, rates.play, rates.play / rates.bare,
                    rates.stayedInPlay ? "" : "   (left play during the measured frames)");
    }
    std::filesystem::remove_all(folder, error);
    return status;
}
