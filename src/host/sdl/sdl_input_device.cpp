#include "host/sdl/sdl_input_device.h"

#include "host/sdl/sdl_input.h"

#include <SDL.h>

#include <cstring>

namespace zarnith {

SdlInputDevice::SdlInputDevice(Kind kind, std::shared_ptr<SdlInputSource> source)
    : kind_(kind), source_(std::move(source)) {}

SdlInputDevice::~SdlInputDevice() { freePointer(); }

DWORD SdlInputDevice::dataSize() const {
    return kind_ == Kind::Keyboard ? c_dfDIKeyboard.dataSize : c_dfDIMouse2.dataSize;
}

HRESULT SdlInputDevice::SetDataFormat(const DIDATAFORMAT* format) {
    if (format == nullptr || acquired_) return E_INVALIDARG;
    const DIDATAFORMAT* expected = kind_ == Kind::Keyboard ? &c_dfDIKeyboard : &c_dfDIMouse2;
    if (format != expected && format->dataSize != expected->dataSize) return E_INVALIDARG;
    formatSet_ = true;
    return S_OK;
}

HRESULT SdlInputDevice::SetCooperativeLevel(HWND window, DWORD flags) {
    const DWORD sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    if ((sharing != DISCL_EXCLUSIVE && sharing != DISCL_NONEXCLUSIVE) ||
        (focus != DISCL_FOREGROUND && focus != DISCL_BACKGROUND))
        return E_INVALIDARG;
    cooperativeFlags_ = flags;
    window_ = window;
    return S_OK;
}

HRESULT SdlInputDevice::Acquire() {
    if (!formatSet_) return E_INVALIDARG;
    if (!source_->hasFocus(window_)) return AcquireRefused;
    if (acquired_) return S_FALSE;
    acquired_ = true;
    if (kind_ == Kind::Mouse) {
        // Motion from before the focus came back is not the player's steering.
        int dx = 0;
        int dy = 0;
        source_->takeMotion(&dx, &dy);
        captured_ = false;
    }
    return S_OK;
}

HRESULT SdlInputDevice::Unacquire() {
    if (!acquired_) return S_FALSE;
    acquired_ = false;
    freePointer();
    return S_OK;
}

HRESULT SdlInputDevice::GetDeviceState(DWORD size, void* data) {
    if (data == nullptr) return E_INVALIDARG;
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (!source_->hasFocus(window_)) {
        // Losing the focus takes the device away; the next reads see it unacquired.
        acquired_ = false;
        freePointer();
        return DIERR_INPUTLOST;
    }
    if (size != dataSize()) return E_INVALIDARG;
    if (kind_ == Kind::Keyboard) {
        readKeys(static_cast<BYTE*>(data));
    } else {
        DIMOUSESTATE2 mouse;
        readMouse(&mouse);
        std::memcpy(data, &mouse, sizeof mouse);
    }
    return S_OK;
}

void SdlInputDevice::readKeys(BYTE* keys) {
    int count = 0;
    const uint8_t* state = source_->keyState(&count);
    fillKeyState(state, count, keys);
}

void SdlInputDevice::readMouse(DIMOUSESTATE2* mouse) {
    *mouse = DIMOUSESTATE2{};
    int dx = 0;
    int dy = 0;
    source_->takeMotion(&dx, &dy);
    mouse->lX = dx;
    mouse->lY = dy;
    const uint32_t buttons = source_->mouseButtons();
    fillMouseButtons(buttons, mouse->rgbButtons);
    updatePointer(buttons != 0);
}

void SdlInputDevice::updatePointer(bool buttonDown) {
    const bool fullscreen = source_->isFullscreen(window_);
    if (fullscreen) {
        captured_ = false;
    } else {
        int count = 0;
        const uint8_t* keys = source_->keyState(&count);
        const bool escape = keys != nullptr && SDL_SCANCODE_ESCAPE < count && keys[SDL_SCANCODE_ESCAPE] != 0;
        if (escape) {
            captured_ = false;
        } else if (buttonDown) {
            captured_ = true;
        }
    }
    const bool wanted = fullscreen || captured_;
    if (wanted != source_->relativeMode()) source_->setRelativeMode(wanted);
    relativeSet_ = wanted;
}

void SdlInputDevice::freePointer() {
    captured_ = false;
    if (relativeSet_ && source_->relativeMode()) source_->setRelativeMode(false);
    relativeSet_ = false;
}

}  // namespace zarnith
