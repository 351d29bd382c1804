/*
 * Keeps the state machine of a polled device: a data format first, then Acquire, then reads until
 * Unacquire or a loss of input. The derived device is asked through acquireRefused(), inputLost()
 * and readState(), and hears of each change through onAcquired() and onReleased().
 */
#include "host/polled_input_device.h"

namespace zarnith {

DWORD PolledInputDevice::dataSize() const {
    return kind_ == Kind::Keyboard ? c_dfDIKeyboard.dataSize : c_dfDIMouse2.dataSize;
}

HRESULT PolledInputDevice::SetDataFormat(const DIDATAFORMAT* format) {
    if (format == nullptr || acquired_) return E_INVALIDARG;
    const DIDATAFORMAT* expected = kind_ == Kind::Keyboard ? &c_dfDIKeyboard : &c_dfDIMouse2;
    // Another format object passes if its dataSize is the same, since readState() fills a block of
    // that size.
    if (format != expected && format->dataSize != expected->dataSize) return E_INVALIDARG;
    formatSet_ = true;
    return S_OK;
}

HRESULT PolledInputDevice::SetCooperativeLevel(HWND window, DWORD flags) {
    const DWORD sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    // With both flags of a pair set, the masked value equals neither flag, so this refuses both as
    // well as none.
    if ((sharing != DISCL_EXCLUSIVE && sharing != DISCL_NONEXCLUSIVE) ||
        (focus != DISCL_FOREGROUND && focus != DISCL_BACKGROUND))
        return E_INVALIDARG;
    cooperativeFlags_ = flags;
    cooperativeWindow_ = window;
    return S_OK;
}

HRESULT PolledInputDevice::Acquire() {
    if (!formatSet_) return E_INVALIDARG;
    if (HRESULT answer = S_OK; acquireRefused(&answer)) return answer;
    if (acquired_) return S_FALSE;
    acquired_ = true;
    onAcquired();
    return S_OK;
}

HRESULT PolledInputDevice::Unacquire() {
    if (!acquired_) return S_FALSE;
    acquired_ = false;
    onReleased();
    return S_OK;
}

HRESULT PolledInputDevice::GetDeviceState(DWORD size, void* data) {
    if (data == nullptr) return E_INVALIDARG;
    if (!acquired_) return DIERR_NOTACQUIRED;
    // Tested before the size, so a loss is reported even to a read with a wrong size.
    if (inputLost()) {
        // Losing the input takes the device away; the next reads see it unacquired.
        acquired_ = false;
        onReleased();
        return DIERR_INPUTLOST;
    }
    if (size != dataSize()) return E_INVALIDARG;
    readState(data);
    return S_OK;
}

}  // namespace zarnith
