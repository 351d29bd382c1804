// The pad's controls for its actions: the defaults below, or what the player stored as
// "Pad<Action>" in the settings (SDL's names: "a", "rightshoulder", "righttrigger", ...).
#pragma once

#include "host/gamepad_state.h"
#include "platform/binding_set.h"
#include "platform/registry.h"

namespace zarnith {

enum class PadAction {
    Fire,          // right trigger
    Thrust,        // left trigger
    RollLeft,      // left shoulder
    RollRight,     // right shoulder
    Accept,        // A: brakes in play, chooses in menus, types the picked letter
    Back,          // B: Escape in menus and play, deletes a typed letter
    FineControl,   // X: fine steering on / off
    View,          // Back (View): cockpit or outside view
    Pause,         // Start: pauses and resumes, chooses in menus, confirms the initials
    SelfDestruct,  // right stick click
    Up, Down, Left, Right,  // the d-pad; up and down also pick the letter to type
};
constexpr int PadActionCount = 14;

class PadBindings {
public:
    PadBindings();

    // Reads every "Pad<Action>" value of the open settings key; unusable ones are warned
    // about and leave their default.
    void load(HKEY key);
    bool held(PadAction action, const GamepadState& pad) const;

    static const BindingAction* actions();

private:
    BindingSet set_;
};

// Opens the game's settings key and reads the player's bindings of both the pad and the
// keyboard (the pad presents the keys the keyboard's actions are bound to).
class KeyBindings;
void loadInputBindings(PadBindings* pad, KeyBindings* keys);

}  // namespace zarnith
