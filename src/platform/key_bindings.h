// The keys of the keyboard's actions: the defaults, or what the player stored as
// "Key<Action>" in the settings (names of platform/key_names.h). The game reads its controls
// through them; a host that presents another device as keys presents the bound ones.
#pragma once

#include "platform/binding_set.h"
#include "platform/registry.h"

namespace zarnith {

enum class KeyAction {
    Up, Down, Left, Right, RollLeft, RollRight, Fire, FineControl, SelfDestruct, Thrust, View, Pause, Escape,
    Enter, Brake, Backspace,
};
constexpr int KeyActionCount = 16;

class KeyBindings {
public:
    KeyBindings();

    // Reads every "Key<Action>" value of the open settings key; unusable ones leave their
    // default, with a warning unless quiet (a second reader of the same values).
    void load(HKEY key, bool quiet = false);
    // Whether any key of action is down in a DirectInput key state.
    bool down(KeyAction action, const BYTE keys[256]) const;
    const Binding& binding(KeyAction action) const { return set_.binding(static_cast<int>(action)); }

    static const BindingAction* actions();

private:
    BindingSet set_;
};

}  // namespace zarnith
