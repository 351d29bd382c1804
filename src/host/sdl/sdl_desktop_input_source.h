// The input source of the desktop: SDL's keyboard and mouse state for the windows of the
// SDL window system, and its game controllers.
#pragma once

#include "host/sdl/sdl_gamepads.h"
#include "host/sdl/sdl_input_source.h"

namespace zarnith {

class SdlWindowSystem;

class SdlDesktopInputSource final : public SdlInputSource {
public:
    explicit SdlDesktopInputSource(SdlWindowSystem& windows) : windows_(windows) {}

    bool hasFocus(HWND window) override;
    bool isFullscreen(HWND window) override;
    const uint8_t* keyState(int* count) override;
    uint32_t mouseButtons() override;
    void takeMotion(int* dx, int* dy) override;
    bool relativeMode() override;
    void setRelativeMode(bool on) override;
    GamepadState readGamepad() override { return gamepads_.poll(); }
    void rumble(float strength, DWORD milliseconds) { gamepads_.rumble(strength, milliseconds); }

private:
    SdlWindowSystem& windows_;
    SdlGamepads gamepads_;
};

}  // namespace zarnith
