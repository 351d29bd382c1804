// The keyboard and mouse devices' view of the browser: the canvas's focus and full-screen
// state, the key and button state and the motion the web window system gathers, and the
// pointer lock standing in for the desktop's relative mouse mode. No game controllers.
#pragma once

#include "host/sdl/sdl_input_source.h"

namespace zarnith {

class WebWindowSystem;

class WebInputSource final : public SdlInputSource {
public:
    explicit WebInputSource(WebWindowSystem& windows) : windows_(windows) {}

    bool hasFocus(HWND window) override;
    bool isFullscreen(HWND window) override;
    const uint8_t* keyState(int* count) override;
    uint32_t mouseButtons() override;
    void takeMotion(int* dx, int* dy) override;
    bool relativeMode() override;
    void setRelativeMode(bool on) override;

private:
    WebWindowSystem& windows_;
};

}  // namespace zarnith
