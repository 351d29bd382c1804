// What every keyboard and mouse of ours shares: the data format, the cooperative level and
// the acquire / read rules of a polled DirectInput device. A host's device supplies only
// where the input comes from and whether it may be taken now.
#pragma once

#include "platform/input_device.h"

namespace zarnith {

class PolledInputDevice : public IDirectInputDevice8 {
public:
    enum class Kind { Keyboard, Mouse };

    // The keyboard takes c_dfDIKeyboard, the mouse c_dfDIMouse2; anything else (or a change
    // while acquired) is E_INVALIDARG.
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    // Exactly one of DISCL_EXCLUSIVE / DISCL_NONEXCLUSIVE and one of DISCL_FOREGROUND /
    // DISCL_BACKGROUND; E_INVALIDARG otherwise.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    // E_INVALIDARG before the data format is set; the host's refusal while the input is
    // not to be had; S_FALSE when already acquired.
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    // DIERR_NOTACQUIRED until acquired; DIERR_INPUTLOST once when the input went away (the
    // device is unacquired by it); E_INVALIDARG for a size other than the format's.
    HRESULT GetDeviceState(DWORD size, void* data) override;

    Kind kind() const { return kind_; }
    bool acquired() const { return acquired_; }
    bool formatSet() const { return formatSet_; }
    DWORD cooperativeFlags() const { return cooperativeFlags_; }
    HWND cooperativeWindow() const { return cooperativeWindow_; }

protected:
    explicit PolledInputDevice(Kind kind) : kind_(kind) {}
    ~PolledInputDevice() override = default;

    // True when the device may not be acquired now, with what Acquire answers in *answer.
    virtual bool acquireRefused(HRESULT* answer) = 0;
    // The input went away from an acquired device (its window lost the focus).
    virtual bool inputLost() = 0;
    // Fills data with the state in the format of kind(): 256 key bytes or a DIMOUSESTATE2.
    virtual void readState(void* data) = 0;
    // The device was just acquired / has just stopped being acquired.
    virtual void onAcquired() {}
    virtual void onReleased() {}

private:
    DWORD dataSize() const;

    Kind kind_;
    bool formatSet_ = false;
    bool acquired_ = false;
    DWORD cooperativeFlags_ = 0;
    HWND cooperativeWindow_ = nullptr;
};

}  // namespace zarnith
