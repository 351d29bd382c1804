// One game controller's state in the terms of SDL's GameController layer (the Xbox layout):
// what the desktop reads from SDL and what the headless input is told by a script.
#pragma once

namespace zarnith {

enum class PadButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder, DpadUp, DpadDown,
    DpadLeft, DpadRight,
};
constexpr int PadButtonCount = 15;

enum class PadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };
constexpr int PadAxisCount = 6;

struct GamepadState {
    bool connected = false;
    // Sticks -1..1 (x right, y down), triggers 0..1.
    float axes[PadAxisCount] = {};
    bool buttons[PadButtonCount] = {};

    float axis(PadAxis a) const { return axes[static_cast<int>(a)]; }
    bool button(PadButton b) const { return buttons[static_cast<int>(b)]; }
    // Nothing held, sticks centred; still connected.
    void release() {
        for (float& a : axes) a = 0.0f;
        for (bool& b : buttons) b = false;
    }
};

// SDL's names of the buttons and axes ("a", "leftshoulder", "leftx", "righttrigger"), case
// ignored; false for an unknown name.
bool padButtonByName(const char* name, PadButton* button);
bool padAxisByName(const char* name, PadAxis* axis);

}  // namespace zarnith
