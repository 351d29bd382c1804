// What the SDL keyboard and mouse devices read from the desktop: the focus and full-screen
// state of the game window, SDL's key and button state, the relative mouse motion. The
// desktop form reads SDL itself; tests give their own. The game controller comes through the
// keyboard and the mouse (host/gamepad_mapper.h).
#pragma once

#include "host/gamepad_state.h"
#include "platform/win_types.h"

#include <cstdint>

namespace zarnith {

class SdlInputSource {
public:
    virtual ~SdlInputSource() = default;

    // Whether window has the keyboard focus (the only time a device may be acquired).
    virtual bool hasFocus(HWND window) = 0;
    virtual bool isFullscreen(HWND window) = 0;
    // SDL's key array, indexed by SDL scancode, non-zero while held; count gets its length.
    virtual const uint8_t* keyState(int* count) = 0;
    // SDL's button mask (SDL_BUTTON(1) left ... SDL_BUTTON(5) second extra button).
    virtual uint32_t mouseButtons() = 0;
    // Motion since the previous call.
    virtual void takeMotion(int* dx, int* dy) = 0;
    // Relative mode: the pointer hidden and held in the window, motion unbounded.
    virtual bool relativeMode() = 0;
    virtual void setRelativeMode(bool on) = 0;
    // The driving game controller now (refreshed once a frame, with the keyboard's read);
    // none unless the source has pads.
    virtual GamepadState readGamepad() { return GamepadState{}; }
};

}  // namespace zarnith
