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

#include "host/gamepad_mapper.h"
#include "host/polled_input_device.h"
#include "host/sdl/sdl_input_source.h"

#include <memory>

namespace zarnith {

// The pad of one SdlInput: read with the keyboard, its steering added to the mouse.
struct SdlPadLink {
    GamepadMapper mapper;
    GamepadState state;
};

class SdlInputDevice : public PolledInputDevice {
public:
    SdlInputDevice(Kind kind, std::shared_ptr<SdlInputSource> source, std::shared_ptr<SdlPadLink> pad = nullptr);

    // The windowed pointer is captured by a click.
    bool captured() const { return captured_; }

    // What Acquire answers while another window has the input.
    static constexpr HRESULT AcquireRefused = makeStatus(0x80070005u);

private:
    ~SdlInputDevice() override;

    // Acquire is refused while the cooperative window lacks the focus.
    bool acquireRefused(HRESULT* answer) override;
    bool inputLost() override { return !source_->hasFocus(cooperativeWindow()); }
    void readState(void* data) override;
    void onAcquired() override;
    void onReleased() override { freePointer(); }
    void readKeys(BYTE* keys);
    void readMouse(DIMOUSESTATE2* mouse);
    // Relative mode as the pointer rules above ask for it now.
    void updatePointer(bool buttonDown);
    void freePointer();

    std::shared_ptr<SdlInputSource> source_;
    std::shared_ptr<SdlPadLink> pad_;
    bool captured_ = false;
    bool relativeSet_ = false;  // this device turned relative mode on
};

}  // namespace zarnith
