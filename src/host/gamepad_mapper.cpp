/*
 * Turns one snapshot of the pad per frame into held key bytes and mouse counts. presentKeys
 * decides which arrow keys the stick holds, and addMotion then takes those keys off the stick's
 * deflection, so it needs the arrows of the same frame. Both shape the stick with the same curve,
 * which keeps key thresholds and motion in step. Press flags, the picked letter and fractions of a
 * count live on between frames.
 */
#include "host/gamepad_mapper.h"

#include "platform/key_names.h"

#include <cmath>

namespace zarnith {

namespace {

// Indexes stickArrow_, so presentKeys and addMotion must agree on this order.
enum StickArrow { ArrowLeft, ArrowRight, ArrowUp, ArrowDown };

// Code 0 stands for an unbound action and is skipped. Bytes are only ever set, so keys already
// held on the keyboard stay held.
void hold(BYTE keys[256], BYTE code) {
    if (code != 0) keys[code] = 0x80;
}

// The stick's share of one axis after the arrow key it holds (if any).
float remainder(float deflection, bool negativeKey, bool positiveKey) {
    // A held key counts as a full deflection. At -0.6 with the left key held the rest is 0.4, and
    // key and motion together give -0.6.
    if (negativeKey) return deflection + 1.0f;
    if (positiveKey) return deflection - 1.0f;
    return deflection;
}

LONG takeWhole(float* carry) {
    // Truncation goes toward zero, so both directions behave alike: 2.7 gives 2 and leaves 0.7,
    // -2.7 gives -2 and leaves -0.7.
    const float whole = std::trunc(*carry);
    *carry -= whole;
    return static_cast<LONG>(whole);
}

}  // namespace

void GamepadMapper::setBindings(const PadBindings& pad, const KeyBindings& keys) {
    pad_ = pad;
    keys_ = keys;
}

void GamepadMapper::shapeStick(float x, float y, float* outX, float* outY) {
    *outX = 0.0f;
    *outY = 0.0f;
    // A NaN would pass both comparisons below and then stay in the motion carry.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const float length = std::sqrt(x * x + y * y);
    // This also keeps a zero length out of the divisions below.
    if (length <= DeadZone) return;
    // Past the dead zone the deflection starts again at 0 and grows with its square, so
    // small corrections are fine and the edge is the full rate.
    float scaled = (length - DeadZone) / (1.0f - DeadZone);
    // A stick pushed into a corner can be longer than 1, up to about 1.41 for two full axes.
    if (scaled > 1.0f) scaled = 1.0f;
    // A length of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, squared 0.25 of the full rate.
    const float shaped = scaled * scaled;
    *outX = x / length * shaped;
    *outY = y / length * shaped;
}

// One key is enough to trigger an action, so only the first bound code is used.
BYTE GamepadMapper::keyOf(KeyAction action) const {
    const Binding& binding = keys_.binding(action);
    return binding.count > 0 ? binding.codes[0] : 0;
}

// Stores the new state as it compares, so it may run only once per action and read: a second call
// would find the press already old.
bool GamepadMapper::pressed(PadAction action, bool heldNow) {
    bool& was = wasHeld_[static_cast<int>(action)];
    const bool fresh = heldNow && !was;
    was = heldNow;
    return fresh;
}

// Clearing the flags makes a button that is still down at reconnection count as a fresh press.
void GamepadMapper::forget() {
    for (bool& was : wasHeld_) was = false;
    for (bool& arrow : stickArrow_) arrow = false;
    acceptHeld_ = false;
    backHeld_ = false;
    acceptReads_ = 0;
    fineSteering_ = false;
    carryX_ = 0.0f;
    carryY_ = 0.0f;
}

void GamepadMapper::presentKeys(const GamepadState& pad, BYTE keys[256]) {
    if (!pad.connected) {
        forget();
        return;
    }
    auto held = [&](PadAction action) { return pad_.held(action, pad); };

    if (pressed(PadAction::FineControl, held(PadAction::FineControl))) fineSteering_ = !fineSteering_;
    // Adding 25 steps back one letter without going negative: A (0) becomes 25, which is Z.
    if (pressed(PadAction::Up, held(PadAction::Up))) letter_ = (letter_ + 25) % 26;
    if (pressed(PadAction::Down, held(PadAction::Down))) letter_ = (letter_ + 1) % 26;
    // The picked letter is not shown anywhere, so every letter is picked counting from A:
    // after a letter is typed or deleted the picker starts at A again.
    const bool accept = held(PadAction::Accept);
    const bool back = held(PadAction::Back);
    // The reset waits for the release, because the letter must stay the same over the reads in
    // which Accept types it.
    if ((acceptHeld_ && !accept) || (backHeld_ && !back)) letter_ = 0;
    acceptHeld_ = accept;
    backHeld_ = back;

    float x = 0.0f;
    float y = 0.0f;
    shapeStick(pad.axis(PadAxis::LeftX), pad.axis(PadAxis::LeftY), &x, &y);
    auto arrow = [&](StickArrow which, float deflection) {
        bool& on = stickArrow_[which];
        // Between the two thresholds an arrow keeps its state, so a stick resting near one of them
        // does not flicker. They apply after the curve: 0.5 needs a raw length of about 0.77.
        on = on ? deflection > ArrowOff : deflection >= ArrowOn;
    };
    arrow(ArrowLeft, -x);
    arrow(ArrowRight, x);
    arrow(ArrowUp, -y);
    arrow(ArrowDown, y);

    if (held(PadAction::Fire)) hold(keys, keyOf(KeyAction::Fire));
    if (held(PadAction::Thrust)) hold(keys, keyOf(KeyAction::Thrust));
    if (held(PadAction::RollLeft)) hold(keys, keyOf(KeyAction::RollLeft));
    if (held(PadAction::RollRight)) hold(keys, keyOf(KeyAction::RollRight));
    acceptReads_ = accept ? acceptReads_ + 1 : 0;
    if (accept) hold(keys, keyOf(KeyAction::Brake));
    if (accept && acceptReads_ <= AcceptTapReads) {
        hold(keys, keyOf(KeyAction::Enter));
        const char letter[2] = {pickedLetter(), '\0'};
        hold(keys, keyCodeByName(letter));
    }
    if (back) {
        hold(keys, keyOf(KeyAction::Escape));
        hold(keys, keyOf(KeyAction::Backspace));
    }
    if (fineSteering_) hold(keys, keyOf(KeyAction::FineControl));
    if (held(PadAction::View)) hold(keys, keyOf(KeyAction::View));
    if (held(PadAction::Pause)) {
        hold(keys, keyOf(KeyAction::Pause));
        hold(keys, keyOf(KeyAction::Enter));
    }
    if (held(PadAction::SelfDestruct)) hold(keys, keyOf(KeyAction::SelfDestruct));
    // A key held by the Up action alone is not recorded in stickArrow_, so addMotion takes off
    // only what the stick itself holds.
    if (held(PadAction::Up) || stickArrow_[ArrowUp]) hold(keys, keyOf(KeyAction::Up));
    if (held(PadAction::Down) || stickArrow_[ArrowDown]) hold(keys, keyOf(KeyAction::Down));
    if (held(PadAction::Left) || stickArrow_[ArrowLeft]) hold(keys, keyOf(KeyAction::Left));
    if (held(PadAction::Right) || stickArrow_[ArrowRight]) hold(keys, keyOf(KeyAction::Right));
}

void GamepadMapper::addMotion(const GamepadState& pad, LONG* dx, LONG* dy) {
    if (!pad.connected) return;
    float x = 0.0f;
    float y = 0.0f;
    shapeStick(pad.axis(PadAxis::LeftX), pad.axis(PadAxis::LeftY), &x, &y);
    // A centred stick drops its leftover fraction, which would otherwise be added to the next
    // push.
    if (x == 0.0f && y == 0.0f) {
        carryX_ = 0.0f;
        carryY_ = 0.0f;
        return;
    }
    // With x at 0.6 and the right arrow held, -0.4 * 4 = -1.6: one count goes back and -0.6 is
    // carried.
    carryX_ += remainder(x, stickArrow_[ArrowLeft], stickArrow_[ArrowRight]) * FullDeflectionCounts;
    carryY_ += remainder(y, stickArrow_[ArrowUp], stickArrow_[ArrowDown]) * FullDeflectionCounts;
    *dx += takeWhole(&carryX_);
    *dy += takeWhole(&carryY_);
}

}  // namespace zarnith
