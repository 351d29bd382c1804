// The keyboard or the mouse of the desktop, polled through SDL in DirectInput's terms: a
// 256-byte key state by DirectInput key code, or a DIMOUSESTATE2 with relative motion.
// Acquisition is having the keyboard focus: Acquire fails while another window has it, and
// a read after the focus went away fails once with DIERR_INPUTLOST, then DIERR_NOTACQUIRED.
//
// The pointer: in full screen the mouse is in relative mode (hidden, unbounded motion) while
// it is acquired. In a window the pointer stays free until the player clicks into the
// window, which captures it for steering; Escape or losing the focus frees it again, so the
// menus and the desktop never hold a player's pointer prisoner.
#pragma once

#include "host/sdl/sdl_input_source.h"
#include "platform/input_device.h"

#include <memory>

namespace zarnith {

class SdlInputDevice : public IDirectInputDevice8 {
public:
    enum class Kind { Keyboard, Mouse };

    SdlInputDevice(Kind kind, std::shared_ptr<SdlInputSource> source);

    // The keyboard takes c_dfDIKeyboard, the mouse c_dfDIMouse2; anything else (or a change
    // while acquired) is E_INVALIDARG.
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    // Exactly one of DISCL_EXCLUSIVE / DISCL_NONEXCLUSIVE and one of DISCL_FOREGROUND /
    // DISCL_BACKGROUND; E_INVALIDARG otherwise.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    // E_INVALIDARG before the data format is set; S_FALSE when already acquired; refused
    // while the cooperative window lacks the focus.
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, void* data) override;

    Kind kind() const { return kind_; }
    bool acquired() const { return acquired_; }
    // The windowed pointer is captured by a click.
    bool captured() const { return captured_; }

    // What Acquire answers while another window has the input.
    static constexpr HRESULT AcquireRefused = makeStatus(0x80070005u);

private:
    ~SdlInputDevice() override;

    DWORD dataSize() const;
    void readKeys(BYTE* keys);
    void readMouse(DIMOUSESTATE2* mouse);
    // Relative mode as the pointer rules above ask for it now.
    void updatePointer(bool buttonDown);
    void freePointer();

    Kind kind_;
    std::shared_ptr<SdlInputSource> source_;
    bool formatSet_ = false;
    bool acquired_ = false;
    bool captured_ = false;
    bool relativeSet_ = false;  // this device turned relative mode on
    DWORD cooperativeFlags_ = 0;
    HWND window_ = nullptr;
};

}  // namespace zarnith
