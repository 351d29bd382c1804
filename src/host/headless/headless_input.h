// Keyboard and mouse without a desktop: devices read a shared InputState that a script or
// a test sets. Acquisition behaves as on the desktop: reads fail until the device is
// acquired, and while focus is away reads and acquisition fail.
#pragma once

#include "host/gamepad_mapper.h"
#include "host/gamepad_state.h"
#include "platform/input_device.h"

#include <memory>

namespace zarnith {

// Acquiring while another window has the input, as the desktop answers it.
constexpr HRESULT DIERR_OTHERAPPHASPRIO = makeStatus(0x80070005u);

struct InputState {
    // One byte per key code, 0x80 while held (any non-zero byte reads as 0x80).
    BYTE keys[256] = {};
    // lX, lY, lZ: motion since the mouse was last read (a read consumes it); the button
    // bytes are 0x80 while held.
    DIMOUSESTATE2 mouse;
    // While set, reads fail with DIERR_INPUTLOST (once per acquired device, then
    // DIERR_NOTACQUIRED) and Acquire fails with acquireFailure.
    bool focusLost = false;
    HRESULT acquireFailure = DIERR_OTHERAPPHASPRIO;
    // The game controller, read through the keyboard and mouse as on the desktop.
    GamepadState pad;
    GamepadMapper padMapper;
    // The rumbles asked of the pad while it was connected, and the last one.
    int rumbles = 0;
    float rumbleStrength = 0.0f;
    DWORD rumbleMs = 0;

    void press(BYTE key) { keys[key] = 0x80; }
    void release(BYTE key) { keys[key] = 0; }
    void pressButton(int button) {
        if (button >= 0 && button < 8) mouse.rgbButtons[button] = 0x80;
    }
    void releaseButton(int button) {
        if (button >= 0 && button < 8) mouse.rgbButtons[button] = 0;
    }
    // Keys and buttons up; pending motion kept.
    void releaseAll();
    void rumble(float strength, DWORD milliseconds) {
        if (!pad.connected) return;
        ++rumbles;
        rumbleStrength = strength;
        rumbleMs = milliseconds;
    }
    void moveMouse(LONG dx, LONG dy, LONG dz = 0) {
        mouse.lX += dx;
        mouse.lY += dy;
        mouse.lZ += dz;
    }
};

class HeadlessInput : public IDirectInput8 {
public:
    explicit HeadlessInput(std::shared_ptr<InputState> state);

    // GUID_SysKeyboard or GUID_SysMouse; any other device is E_INVALIDARG.
    HRESULT CreateDevice(const GUID& device, IDirectInputDevice8** out, void* outer) override;

    const std::shared_ptr<InputState>& state() const { return state_; }

private:
    ~HeadlessInput() override = default;

    std::shared_ptr<InputState> state_;
};

}  // namespace zarnith
