/*
 * Turns pad control names from the settings into one-byte codes and tests those codes against a
 * pad state. The table of defaults and the name lookup go to a BindingSet; load() proposes the
 * stored values to it and then resolves them, and held() reads the outcome. The codes made by
 * button() and padCodeOf() must match what codeHeld() decodes.
 */
#include "host/pad_bindings.h"

#include "platform/key_bindings.h"
#include "platform/warning_sink.h"

#include <strings.h>

namespace zarnith {

namespace {

// A binding's control codes: button i is i + 1, then the two triggers.
constexpr uint8_t LeftTriggerCode = PadButtonCount + 1;
constexpr uint8_t RightTriggerCode = PadButtonCount + 2;
// A trigger counts as held from half way.
constexpr float TriggerHeld = 0.5f;

// Codes start at 1 because padCodeOf() answers 0 for an unknown name: the button with value 0 has
// code 1.
constexpr Binding button(PadButton b) { return Binding{{static_cast<uint8_t>(static_cast<int>(b) + 1), 0}, 1}; }
constexpr Binding trigger(uint8_t code) { return Binding{{code, 0}, 1}; }

// In PadAction order.
constexpr BindingAction padActions[PadActionCount] = {
    {"PadFire", trigger(RightTriggerCode)},
    {"PadThrust", trigger(LeftTriggerCode)},
    {"PadRollLeft", button(PadButton::LeftShoulder)},
    {"PadRollRight", button(PadButton::RightShoulder)},
    {"PadAccept", button(PadButton::A)},
    {"PadBack", button(PadButton::B)},
    {"PadFineControl", button(PadButton::X)},
    {"PadView", button(PadButton::Back)},
    {"PadPause", button(PadButton::Start)},
    {"PadSelfDestruct", button(PadButton::RightStick)},
    {"PadUp", button(PadButton::DpadUp)},
    {"PadDown", button(PadButton::DpadDown)},
    {"PadLeft", button(PadButton::DpadLeft)},
    {"PadRight", button(PadButton::DpadRight)},
};

uint8_t padCodeOf(const char* name) {
    PadButton b = PadButton::A;
    if (padButtonByName(name, &b)) return static_cast<uint8_t>(static_cast<int>(b) + 1);
    if (strcasecmp(name, "lefttrigger") == 0) return LeftTriggerCode;
    if (strcasecmp(name, "righttrigger") == 0) return RightTriggerCode;
    return 0;
}

// Undoes the + 1 of the button codes. Code 0 and codes past the triggers are not held, which also
// keeps the index inside pad.buttons.
bool codeHeld(uint8_t code, const GamepadState& pad) {
    if (code == LeftTriggerCode) return pad.axis(PadAxis::TriggerLeft) >= TriggerHeld;
    if (code == RightTriggerCode) return pad.axis(PadAxis::TriggerRight) >= TriggerHeld;
    return code >= 1 && code <= PadButtonCount && pad.buttons[code - 1];
}

}  // namespace

PadBindings::PadBindings() : set_(padActions, PadActionCount, padCodeOf) {}

const BindingAction* PadBindings::actions() { return padActions; }

void PadBindings::load(HKEY key) {
    for (int i = 0; i < PadActionCount; ++i) {
        char value[64];
        DWORD type = REG_NONE;
        // One byte is held back for the terminator, as a registry string may be stored without
        // one.
        DWORD size = sizeof value - 1;
        const LONG result =
            RegQueryValueExA(key, padActions[i].settingName, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        if (result == ERROR_MORE_DATA) {
            reportWarning("binding %s ignored: the value is too long; keeping the default", padActions[i].settingName);
            continue;
        }
        // A value that is absent or unreadable is no proposal, so the action stays as it was.
        if (result != ERROR_SUCCESS) continue;
        value[size < sizeof value ? size : sizeof value - 1] = '\0';
        set_.propose(i, value);
    }
    // Runs after the loop, once every stored value has been proposed.
    set_.resolve();
}

// One held control is enough when an action has several.
bool PadBindings::held(PadAction action, const GamepadState& pad) const {
    const Binding& controls = set_.binding(static_cast<int>(action));
    for (int i = 0; i < controls.count; ++i)
        if (codeHeld(controls.codes[i], pad)) return true;
    return false;
}

// When the key can't be opened, both sets of bindings stay as they are and no warning is given.
void loadInputBindings(PadBindings* pad, KeyBindings* keys) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zarnith", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    pad->load(key);
    // The game has warned about these already.
    keys->load(key, true);
    RegCloseKey(key);
}

}  // namespace zarnith
