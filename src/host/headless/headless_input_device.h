// One keyboard or mouse of the headless input, reading the shared InputState. Acquire fails
// with the state's acquireFailure while focus is lost.
#pragma once

#include "host/headless/headless_input.h"
#include "host/polled_input_device.h"

#include <memory>

namespace zarnith {

class HeadlessInputDevice : public PolledInputDevice {
public:
    HeadlessInputDevice(Kind kind, std::shared_ptr<InputState> state);

private:
    ~HeadlessInputDevice() override = default;

    bool acquireRefused(HRESULT* answer) override;
    bool inputLost() override { return state_->focusLost; }
    void readState(void* data) override;

    std::shared_ptr<InputState> state_;
};

}  // namespace zarnith
