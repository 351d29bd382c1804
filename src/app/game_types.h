// Types shared by the game flow, the world update, the settings and the frame drawing.
#pragma once

#include <cstdint>

namespace zarnith {

// The flow's states. 13 is a value without behaviour; it has no name.
enum class GameState : uint32_t {
    Attract = 0,
    MainMenu = 1,
    DifficultyMenu = 2,
    EnterInitials = 3,
    OptionsMenu = 4,
    HallOfFameScreen = 5,
    CreditsScreen = 6,
    Briefing = 7,
    WaveIntro = 8,
    Playing = 9,
    Paused = 10,
    LifeLost = 11,
    WaveCleared = 12,
    Intermission = 14,
};

// Why the last attempt at a wave failed.
enum class FailReason : uint32_t {
    SatelliteLost = 0,
    ShipDestroyed = 1,
    TimeUp = 2,
};

// The name of a state, or null for a value without one (13, above 14).
constexpr const char* gameStateName(GameState state) {
    switch (state) {
        case GameState::Attract: return "Attract";
        case GameState::MainMenu: return "MainMenu";
        case GameState::DifficultyMenu: return "DifficultyMenu";
        case GameState::EnterInitials: return "EnterInitials";
        case GameState::OptionsMenu: return "OptionsMenu";
        case GameState::HallOfFameScreen: return "HallOfFameScreen";
        case GameState::CreditsScreen: return "CreditsScreen";
        case GameState::Briefing: return "Briefing";
        case GameState::WaveIntro: return "WaveIntro";
        case GameState::Playing: return "Playing";
        case GameState::Paused: return "Paused";
        case GameState::LifeLost: return "LifeLost";
        case GameState::WaveCleared: return "WaveCleared";
        case GameState::Intermission: return "Intermission";
    }
    return nullptr;
}

// The name of a reason, or null for a value without one.
constexpr const char* failReasonName(FailReason reason) {
    switch (reason) {
        case FailReason::SatelliteLost: return "SatelliteLost";
        case FailReason::ShipDestroyed: return "ShipDestroyed";
        case FailReason::TimeUp: return "TimeUp";
    }
    return nullptr;
}

// What one wave holds; timeLimit in whole seconds, 0 = no limit.
struct WaveSpec {
    uint32_t asteroidCount = 0;
    uint32_t enemyCount = 0;
    uint32_t satelliteCount = 0;
    uint32_t timeLimit = 0;
};

// One row of the hall of fame: three letters and a terminating zero, then the score.
struct HallOfFameEntry {
    char initials[4] = {};
    uint32_t score = 0;
};
static_assert(sizeof(HallOfFameEntry) == 8);

// The controls derived from the keyboard and the mouse once per frame. Each flag is 0 or 1;
// letter holds the typed upper-case character in its lowest byte.
struct Controls {
    uint32_t up = 0;
    uint32_t down = 0;
    uint32_t left = 0;
    uint32_t right = 0;
    uint32_t rollLeft = 0;
    uint32_t rollRight = 0;
    uint32_t fire = 0;
    uint32_t fineControl = 0;
    uint32_t selfDestruct = 0;
    uint32_t thrust = 0;
    uint32_t view = 0;
    uint32_t pause = 0;
    uint32_t escape = 0;
    uint32_t enter = 0;
    uint32_t brake = 0;
    uint32_t backspace = 0;
    uint32_t letterDown = 0;
    uint32_t letter = 0;
};
static_assert(sizeof(Controls) == 18 * 4);

// waveTimeLeft while a wave runs without a time limit.
inline constexpr float NoTimeLimit = -666.0f;

inline constexpr int HallOfFameSize = 10;
inline constexpr int WaveCount = 8;
inline constexpr int MaxMenuItems = 8;

}  // namespace zarnith
