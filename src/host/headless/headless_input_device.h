// One keyboard or mouse of the headless input, reading the shared InputState.
#pragma once

#include "host/headless/headless_input.h"

#include <memory>

namespace zarnith {

class HeadlessInputDevice : public IDirectInputDevice8 {
public:
    enum class Kind { Keyboard, Mouse };

    HeadlessInputDevice(Kind kind, std::shared_ptr<InputState> state);

    // The keyboard takes c_dfDIKeyboard, the mouse c_dfDIMouse2; anything else (or a change
    // while acquired) is E_INVALIDARG.
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    // Exactly one of DISCL_EXCLUSIVE / DISCL_NONEXCLUSIVE and one of DISCL_FOREGROUND /
    // DISCL_BACKGROUND; E_INVALIDARG otherwise.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    // E_INVALIDARG before the data format is set; S_FALSE when already acquired; fails
    // with the state's acquireFailure while focus is lost.
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    // DIERR_NOTACQUIRED until acquired; E_INVALIDARG for a size other than the format's.
    HRESULT GetDeviceState(DWORD size, void* data) override;

    Kind kind() const { return kind_; }
    bool acquired() const { return acquired_; }
    bool formatSet() const { return formatSet_; }
    DWORD cooperativeFlags() const { return cooperativeFlags_; }
    HWND cooperativeWindow() const { return cooperativeWindow_; }

private:
    ~HeadlessInputDevice() override = default;

    DWORD dataSize() const;

    Kind kind_;
    std::shared_ptr<InputState> state_;
    bool formatSet_ = false;
    bool acquired_ = false;
    DWORD cooperativeFlags_ = 0;
    HWND cooperativeWindow_ = nullptr;
};

}  // namespace zarnith
