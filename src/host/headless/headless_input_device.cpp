/*
 * Tells the polled device base when focus is away and fills one read of the keyboard or mouse from
 * the shared state, mixing in the pad.
 */
#include "host/headless/headless_input_device.h"

#include <cstring>

namespace zarnith {

HeadlessInputDevice::HeadlessInputDevice(Kind kind, std::shared_ptr<InputState> state)
    : PolledInputDevice(kind), state_(std::move(state)) {}

bool HeadlessInputDevice::acquireRefused(HRESULT* answer) {
    if (!state_->focusLost) return false;
    *answer = state_->acquireFailure;
    return true;
}

void HeadlessInputDevice::readState(void* data) {
    if (kind() == Kind::Keyboard) {
        BYTE* keys = static_cast<BYTE*>(data);
        for (int i = 0; i < 256; ++i) keys[i] = state_->keys[i] != 0 ? 0x80 : 0;
        state_->padMapper.presentKeys(state_->pad, keys);
        return;
    }
    DIMOUSESTATE2 mouse = state_->mouse;
    for (BYTE& button : mouse.rgbButtons) button = button != 0 ? 0x80 : 0;
    // Pad motion goes into the local copy, so it does not pile up in the shared state.
    state_->padMapper.addMotion(state_->pad, &mouse.lX, &mouse.lY);
    std::memcpy(data, &mouse, sizeof mouse);
    // Motion reports once.
    state_->mouse.lX = 0;
    state_->mouse.lY = 0;
    // Button bytes are not cleared: a held button stays held until the script releases it.
    state_->mouse.lZ = 0;
}

}  // namespace zarnith
