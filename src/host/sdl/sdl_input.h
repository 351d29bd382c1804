// DirectInput's keyboard and mouse on SDL: the devices, and the translation of SDL's key
// and button state into DirectInput key codes (the PC set-1 scan codes) and button bytes.
#pragma once

#include "host/pad_bindings.h"
#include "host/sdl/sdl_input_device.h"
#include "host/sdl/sdl_input_source.h"
#include "platform/key_bindings.h"
#include "platform/input_device.h"

#include <memory>

namespace zarnith {

// The DirectInput key code of an SDL scancode, or 0 for a key without one.
BYTE dikFromScancode(int scancode);
// keys[code] = 0x80 for every held key of SDL's state (count entries), 0 elsewhere.
void fillKeyState(const uint8_t* state, int count, BYTE keys[256]);
// SDL's buttons 1 (left), 3 (right), 2 (middle), 4, 5 as DirectInput's buttons 0 to 4.
void fillMouseButtons(uint32_t mask, BYTE buttons[8]);

class SdlInput : public IDirectInput8 {
public:
    // The pad's bindings and the keyboard's (the pad presents the bound keys).
    explicit SdlInput(std::shared_ptr<SdlInputSource> source, const PadBindings& pad = PadBindings(),
                      const KeyBindings& keys = KeyBindings());

    // GUID_SysKeyboard or GUID_SysMouse; any other device is E_INVALIDARG.
    HRESULT CreateDevice(const GUID& device, IDirectInputDevice8** out, void* outer) override;

private:
    ~SdlInput() override = default;

    std::shared_ptr<SdlInputSource> source_;
    std::shared_ptr<SdlPadLink> pad_;
};

}  // namespace zarnith
