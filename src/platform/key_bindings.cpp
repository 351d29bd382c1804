/*
 * Starts from a table of default keys, lets the values stored in the settings replace them, and
 * answers whether an action is held. Loading hands each readable value to the binding set as a
 * proposal and resolves them together after the last one. The key test then looks up the resulting
 * codes in a 256-byte key state.
 */
#include "platform/key_bindings.h"

#include "platform/input_device.h"
#include "platform/key_names.h"
#include "platform/warning_sink.h"

namespace zarnith {

namespace {

constexpr Binding one(BYTE code) { return Binding{{code, 0}, 1}; }

// In KeyAction order.
constexpr BindingAction keyActions[KeyActionCount] = {
    {"KeyUp", one(DIK_UP)},
    {"KeyDown", one(DIK_DOWN)},
    {"KeyLeft", one(DIK_LEFT)},
    {"KeyRight", one(DIK_RIGHT)},
    {"KeyRollLeft", one(DIK_Z)},
    {"KeyRollRight", one(DIK_X)},
    {"KeyFire", one(DIK_LCONTROL)},
    {"KeyFineControl", one(DIK_NUMPAD0)},
    {"KeySelfDestruct", one(DIK_F12)},
    {"KeyThrust", one(DIK_LSHIFT)},
    {"KeyView", one(DIK_F1)},
    {"KeyPause", Binding{{DIK_PAUSE, DIK_P}, 2}},
    {"KeyEscape", one(DIK_ESCAPE)},
    {"KeyEnter", one(DIK_RETURN)},
    {"KeyBrake", one(DIK_SPACE)},
    {"KeyBackspace", one(DIK_BACK)},
};

uint8_t keyCodeOf(const char* name) { return keyCodeByName(name); }

}  // namespace

KeyBindings::KeyBindings() : set_(keyActions, KeyActionCount, keyCodeOf) {}

const BindingAction* KeyBindings::actions() { return keyActions; }

void KeyBindings::load(HKEY key, bool quiet) {
    set_.setQuiet(quiet);
    for (int i = 0; i < KeyActionCount; ++i) {
        char value[64];
        DWORD type = REG_NONE;
        // One byte is held back for the terminator, so at most 63 bytes are read.
        DWORD size = sizeof value - 1;
        const LONG result =
            RegQueryValueExA(key, keyActions[i].settingName, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        if (result == ERROR_MORE_DATA && !quiet) {
            reportWarning("binding %s ignored: the value is too long; keeping the default", keyActions[i].settingName);
            continue;
        }
        // A value that is too long also lands here in a quiet load and is skipped like an absent
        // one.
        if (result != ERROR_SUCCESS) continue;
        // The stored bytes need not end in a terminator; a full 63-byte read puts it at index 63.
        value[size < sizeof value ? size : sizeof value - 1] = '\0';
        set_.propose(i, value);
    }
    set_.resolve();
}

// Any one of the bound codes is enough: Pause by default answers to both DIK_PAUSE and DIK_P.
bool KeyBindings::down(KeyAction action, const BYTE keys[256]) const {
    const Binding& keysOf = binding(action);
    for (int i = 0; i < keysOf.count; ++i)
        if ((keys[keysOf.codes[i]] & 0x80) != 0) return true;
    return false;
}

}  // namespace zarnith
