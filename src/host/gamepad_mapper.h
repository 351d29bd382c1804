// The pad as the keyboard and mouse the game already reads: its buttons are held keys (the
// keys the keyboard's actions are bound to), the left stick is mouse motion for steering
// and, pushed well over, the arrow keys for the menus. At full deflection the stick steers
// exactly as fast as the arrow keys: while the stick holds an arrow key, the motion it adds
// is what is left of its deflection after the key (a negative remainder below full), so the
// steering stays proportional.
//
// Per frame: presentKeys with the keyboard's read, then addMotion with the mouse's.
#pragma once

#include "host/gamepad_state.h"
#include "host/pad_bindings.h"
#include "platform/key_bindings.h"
#include "platform/win_types.h"

namespace zarnith {

class GamepadMapper {
public:
    // Mouse counts a frame that turn as fast as a held arrow key.
    static constexpr float FullDeflectionCounts = 4.0f;
    // Radial dead zone of the left stick, and where it starts / stops holding an arrow key.
    static constexpr float DeadZone = 0.2f;
    static constexpr float ArrowOn = 0.5f;
    static constexpr float ArrowOff = 0.35f;
    // A held brakes for as long as it is held, but chooses and types only at the start of a
    // press: held Enter would skip the lost-life screen, and a held letter would keep
    // restarting the key delay of play. Few enough reads that no letter is typed twice.
    static constexpr int AcceptTapReads = 4;

    void setBindings(const PadBindings& pad, const KeyBindings& keys);

    // Sets bit 0x80 of every key the pad holds; advances the fine-steering switch and the
    // picked letter on fresh presses.
    void presentKeys(const GamepadState& pad, BYTE keys[256]);
    // Adds the left stick's steering to a mouse read.
    void addMotion(const GamepadState& pad, LONG* dx, LONG* dy);

    // 'A' to 'Z': what Accept types in the initials; the d-pad's up and down move it, and
    // it is A again once Accept or Back is let go.
    char pickedLetter() const { return static_cast<char>('A' + letter_); }
    bool fineSteering() const { return fineSteering_; }

    // The stick after the dead zone and the response curve, each axis -1..1.
    static void shapeStick(float x, float y, float* outX, float* outY);

private:
    void forget();
    BYTE keyOf(KeyAction action) const;
    bool pressed(PadAction action, bool heldNow);

    PadBindings pad_;
    KeyBindings keys_;
    bool wasHeld_[PadActionCount] = {};
    bool fineSteering_ = false;
    int letter_ = 0;
    bool acceptHeld_ = false;
    int acceptReads_ = 0;
    bool backHeld_ = false;
    // Arrow keys held by the stick: left, right, up, down.
    bool stickArrow_[4] = {};
    // Sub-count motion carried to the next frame.
    float carryX_ = 0.0f;
    float carryY_ = 0.0f;
};

}  // namespace zarnith
