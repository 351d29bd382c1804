/*
 * Answers one polled DirectInput device, keyboard or mouse, from the shared input source and adds
 * the pad's part. Reading the keyboard refreshes the shared pad state, and reading the mouse turns
 * that stored state into motion, so the pad's steering is as fresh as the last keyboard read. Each
 * mouse read also decides whether the pointer is held in relative mode.
 */
#include "host/sdl/sdl_input_device.h"

#include "host/sdl/sdl_input.h"

#include <SDL.h>

#include <cstring>

namespace zarnith {

SdlInputDevice::SdlInputDevice(Kind kind, std::shared_ptr<SdlInputSource> source, std::shared_ptr<SdlPadLink> pad)
    : PolledInputDevice(kind), source_(std::move(source)), pad_(std::move(pad)) {}

SdlInputDevice::~SdlInputDevice() { freePointer(); }

// True means refused, with the reason in *answer; when the window has the focus, *answer is left
// alone.
bool SdlInputDevice::acquireRefused(HRESULT* answer) {
    if (source_->hasFocus(cooperativeWindow())) return false;
    *answer = AcquireRefused;
    return true;
}

void SdlInputDevice::onAcquired() {
    if (kind() != Kind::Mouse) return;
    // Motion from before the focus came back is not the player's steering.
    int dx = 0;
    int dy = 0;
    source_->takeMotion(&dx, &dy);
    // In a window, a fresh button press is needed to capture the pointer again.
    captured_ = false;
}

void SdlInputDevice::readState(void* data) {
    if (kind() == Kind::Keyboard) {
        readKeys(static_cast<BYTE*>(data));
        return;
    }
    DIMOUSESTATE2 mouse;
    readMouse(&mouse);
    // Copied as bytes, so data needs room for a whole DIMOUSESTATE2 but no particular alignment.
    std::memcpy(data, &mouse, sizeof mouse);
}

void SdlInputDevice::readKeys(BYTE* keys) {
    int count = 0;
    const uint8_t* state = source_->keyState(&count);
    fillKeyState(state, count, keys);
    if (pad_ == nullptr) return;
    pad_->state = source_->readGamepad();
    pad_->mapper.presentKeys(pad_->state, keys);
}

void SdlInputDevice::readMouse(DIMOUSESTATE2* mouse) {
    *mouse = DIMOUSESTATE2{};
    int dx = 0;
    int dy = 0;
    source_->takeMotion(&dx, &dy);
    mouse->lX = dx;
    mouse->lY = dy;
    if (pad_ != nullptr) pad_->mapper.addMotion(pad_->state, &mouse->lX, &mouse->lY);
    const uint32_t buttons = source_->mouseButtons();
    fillMouseButtons(buttons, mouse->rgbButtons);
    updatePointer(buttons != 0);
}

// Full screen always wants the pointer held. In a window a button press captures it until Escape,
// which wins if both are down; leaving full screen frees it, because captured_ was cleared there.
void SdlInputDevice::updatePointer(bool buttonDown) {
    const bool fullscreen = source_->isFullscreen(cooperativeWindow());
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
    // The source is called only when the mode has to change, not at every read.
    if (wanted != source_->relativeMode()) source_->setRelativeMode(wanted);
    relativeSet_ = wanted;
}

void SdlInputDevice::freePointer() {
    captured_ = false;
    // relativeSet_ is set only through mouse reads, so a keyboard device going away does not
    // release the mouse's capture.
    if (relativeSet_ && source_->relativeMode()) source_->setRelativeMode(false);
    relativeSet_ = false;
}

}  // namespace zarnith
