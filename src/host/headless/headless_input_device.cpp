#include "host/headless/headless_input_device.h"

#include <cstring>

namespace zarnith {

HeadlessInputDevice::HeadlessInputDevice(Kind kind, std::shared_ptr<InputState> state)
    : kind_(kind), state_(std::move(state)) {}

DWORD HeadlessInputDevice::dataSize() const {
    return kind_ == Kind::Keyboard ? c_dfDIKeyboard.dataSize : c_dfDIMouse2.dataSize;
}

HRESULT HeadlessInputDevice::SetDataFormat(const DIDATAFORMAT* format) {
    if (format == nullptr || acquired_) return E_INVALIDARG;
    const DIDATAFORMAT* expected = kind_ == Kind::Keyboard ? &c_dfDIKeyboard : &c_dfDIMouse2;
    if (format != expected && format->dataSize != expected->dataSize) return E_INVALIDARG;
    formatSet_ = true;
    return S_OK;
}

HRESULT HeadlessInputDevice::SetCooperativeLevel(HWND window, DWORD flags) {
    const DWORD sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    if ((sharing != DISCL_EXCLUSIVE && sharing != DISCL_NONEXCLUSIVE) ||
        (focus != DISCL_FOREGROUND && focus != DISCL_BACKGROUND))
        return E_INVALIDARG;
    cooperativeFlags_ = flags;
    cooperativeWindow_ = window;
    return S_OK;
}

HRESULT HeadlessInputDevice::Acquire() {
    if (!formatSet_) return E_INVALIDARG;
    if (state_->focusLost) return state_->acquireFailure;
    if (acquired_) return S_FALSE;
    acquired_ = true;
    return S_OK;
}

HRESULT HeadlessInputDevice::Unacquire() {
    if (!acquired_) return S_FALSE;
    acquired_ = false;
    return S_OK;
}

HRESULT HeadlessInputDevice::GetDeviceState(DWORD size, void* data) {
    if (data == nullptr) return E_INVALIDARG;
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (state_->focusLost) {
        // Losing the focus takes the device away; the next reads see it unacquired.
        acquired_ = false;
        return DIERR_INPUTLOST;
    }
    if (size != dataSize()) return E_INVALIDARG;
    if (kind_ == Kind::Keyboard) {
        BYTE* keys = static_cast<BYTE*>(data);
        for (int i = 0; i < 256; ++i) keys[i] = state_->keys[i] != 0 ? 0x80 : 0;
        return S_OK;
    }
    DIMOUSESTATE2 mouse = state_->mouse;
    for (BYTE& button : mouse.rgbButtons) button = button != 0 ? 0x80 : 0;
    std::memcpy(data, &mouse, sizeof mouse);
    // Motion reports once.
    state_->mouse.lX = 0;
    state_->mouse.lY = 0;
    state_->mouse.lZ = 0;
    return S_OK;
}

}  // namespace zarnith
