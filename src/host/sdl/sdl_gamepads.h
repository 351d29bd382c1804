// The desktop's game controllers through SDL's GameController layer, whose mapping database
// names the buttons of common pads without any set-up (SDL_GAMECONTROLLERCONFIG adds more).
// Pads are picked up and dropped as they come and go during play; with several, the one
// last used drives the game.
#pragma once

#include "host/gamepad_state.h"

#include <cstdint>

struct _SDL_GameController;

namespace zarnith {

class SdlGamepads {
public:
    SdlGamepads();
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // Opens newly connected pads, drops removed ones, and reads the driving pad.
    const GamepadState& poll();
    // The driving pad's SDL instance id, or -1 with none.
    int32_t driving() const { return driving_; }
    int openCount() const;
    // Shakes the driving pad (both motors) at strength 0..1; pads without motors ignore it.
    void rumble(float strength, uint32_t milliseconds);

    static constexpr int MaxPads = 8;

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int32_t id = -1;
        GamepadState last;
    };

    void openNew();
    void dropRemoved();
    static GamepadState read(_SDL_GameController* controller);
    static bool differs(const GamepadState& a, const GamepadState& b);

    bool ready_ = false;
    Pad pads_[MaxPads];
    int32_t driving_ = -1;
    GamepadState state_;
};

}  // namespace zarnith
