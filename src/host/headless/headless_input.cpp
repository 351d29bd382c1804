/*
 * Hands out keyboard and mouse devices that hold the same InputState, so a key set there by a
 * script shows in whichever device reads it next.
 */
#include "host/headless/headless_input.h"

#include "host/headless/headless_input_device.h"

namespace zarnith {

void InputState::releaseAll() {
    for (BYTE& key : keys) key = 0;
    for (BYTE& button : mouse.rgbButtons) button = 0;
}

HeadlessInput::HeadlessInput(std::shared_ptr<InputState> state) : state_(std::move(state)) {}

HRESULT HeadlessInput::CreateDevice(const GUID& device, IDirectInputDevice8** out, void*) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    // The output is already null here, so a refused GUID leaves no stale pointer behind.
    if (device == GUID_SysKeyboard) {
        *out = new HeadlessInputDevice(HeadlessInputDevice::Kind::Keyboard, state_);
        return S_OK;
    }
    if (device == GUID_SysMouse) {
        *out = new HeadlessInputDevice(HeadlessInputDevice::Kind::Mouse, state_);
        return S_OK;
    }
    return E_INVALIDARG;
}

}  // namespace zarnith
