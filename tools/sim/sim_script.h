// The simulator's script: one directive a line, '#' starts a comment. Parsing checks
// everything that can be checked before the game starts, so that a bad script never runs
// half-way: unknown directives, argument counts, numbers, key and state names, and the order
// rules (set-up directives first, nothing after quit).
#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace zarnith {

enum class SimOp {
    Data,
    Settings,
    Size,
    Device,
    Hold,
    Release,
    Mouse,
    Pad,
    Frames,
    Until,
    Set,
    Message,
    Dump,
    Transitions,
    Calls,
    Shot,
    Quit,
};

enum class SimDevice { Recording, Gl };

enum class SimField { ShipPosition, ShipHealth, ShipSpeed, Lives, Score, Wave };

// One key or mouse button of hold / release.
struct SimInput {
    bool mouseButton = false;
    uint8_t code = 0;  // a DIK_ code, or the mouse button number 0..2
};

enum class SimPadOp { Connect, Remove, Button, Release, Axis };

// pad: what the game controller does.
struct SimPad {
    SimPadOp op = SimPadOp::Connect;
    std::vector<int> buttons;  // button, release (empty release: everything)
    int axis = 0;
    float value = 0.0f;        // axis: sticks -1..1, triggers 0..1
};

struct SimDirective {
    SimOp op = SimOp::Dump;
    int line = 0;
    std::string path;              // data, settings, shot
    int width = 0, height = 0;     // size
    SimDevice device = SimDevice::Recording;
    std::vector<SimInput> inputs;  // hold, release (empty release: everything)
    LONG dx = 0, dy = 0;           // mouse
    SimPad pad;
    uint32_t frames = 0;           // frames N, until MAXFRAMES
    float dt = 0.0f;               // frames, until
    uint32_t state = 0;            // until: the GameState value waited for
    SimField field = SimField::Lives;
    float values[3] = {};          // set: float arguments
    int64_t integer = 0;           // set: lives, score, wave
    UINT message = 0;              // message
    WPARAM wParam = 0;
};

struct SimScript {
    std::vector<SimDirective> directives;
    // Set-up, taken from the set-up directives (all of which come first).
    std::string dataDir;       // empty: a fresh empty directory
    std::string settingsFile;  // empty: an in-memory store
    int width = 0, height = 0; // 0: the stored (or default) size
    SimDevice device = SimDevice::Recording;
};

struct SimParseResult {
    bool ok = true;
    int line = 0;
    std::string message;  // without the "line N: " prefix
    // "line N: message", as the simulator prints it.
    std::string error() const;
};

constexpr float SimDefaultFrameTime = 0.02f;
constexpr uint32_t SimDefaultMaxFrames = 100000;
// Longest frame a script may ask for: the injected counter must never overflow.
constexpr float SimMaxFrameTime = 3600.0f;
// The window sizes a script may ask for: no smaller than the game ever makes its window.
constexpr int SimMinSize = 320;
constexpr int SimMaxSize = 8192;

SimParseResult parseSimScript(std::istream& in, SimScript* script);
SimParseResult parseSimScript(const std::string& text, SimScript* script);

// Key-name lookup of hold / release: true when name is known.
bool simInputByName(const std::string& name, SimInput* input);
// The GameState value of a state name, or of a number 0..14.
bool simStateByName(const std::string& name, uint32_t* state);

}  // namespace zarnith
