// The pad as keys and mouse motion: what each button holds, the left stick's steering (dead
// zone, curve, the rate of the arrow keys at full deflection), the letter picker, the fine
// steering switch, and the keys it follows when the keyboard's are rebound.
#include "host/gamepad_mapper.h"
#include "host/headless/headless_host.h"
#include "platform/input_device.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace zarnith {
namespace {

// Tests change pad, then call frame() to let the mapper see the change. The mapper carries state
// from frame to frame (how long A has been held, the picked letter, the fine steering switch), so
// the number of frame() calls is part of what a test says.
class GamepadMapperTest : public ::testing::Test {
protected:
    GamepadMapperTest() { pad.connected = true; }

    // One frame: the keys held, then the motion added.
    std::vector<BYTE> frame() {
        BYTE keys[256] = {};
        mapper.presentKeys(pad, keys);
        // Cleared so that dx and dy end up with this frame's motion alone, not a running sum.
        dx = 0;
        dy = 0;
        mapper.addMotion(pad, &dx, &dy);
        std::vector<BYTE> held;
        // Keys are collected in ascending code order, so a list compared with the result of
        // frame() must be in that order too: DIK_RETURN, DIK_A, DIK_SPACE.
        for (int i = 0; i < 256; ++i)
            if (keys[i] != 0) held.push_back(static_cast<BYTE>(i));
        return held;
    }
    static bool holds(const std::vector<BYTE>& keys, BYTE key) {
        for (BYTE k : keys)
            if (k == key) return true;
        return false;
    }
    // The horizontal turn of one frame in mouse counts, the held arrow keys included.
    float yawCounts() {
        // Runs a whole frame, so each call moves the mapper on, and it must come before dx is
        // read. A held arrow key counts as the full rate; motion against it then brings the sum
        // below that rate.
        const std::vector<BYTE> keys = frame();
        float counts = static_cast<float>(dx);
        if (holds(keys, DIK_RIGHT)) counts += GamepadMapper::FullDeflectionCounts;
        if (holds(keys, DIK_LEFT)) counts -= GamepadMapper::FullDeflectionCounts;
        return counts;
    }
    void press(PadButton b, bool down = true) { pad.buttons[static_cast<int>(b)] = down; }
    // Takes two frames, one down and one up. Without the second the mapper would not see the
    // release, and the next tap of the same button would look like one long hold.
    void tap(PadButton b) {
        press(b);
        frame();
        press(b, false);
        frame();
    }

    GamepadMapper mapper;
    GamepadState pad;
    LONG dx = 0;
    LONG dy = 0;
};

struct PadButtonCase {
    const char* name;
    PadButton button;
    std::vector<BYTE> keys;
};

// Keys expected in the first frame of a press, compared as whole lists, so an extra key fails as
// well. A gives DIK_A because the letter picker starts at A.
const PadButtonCase padButtonCases[] = {
    {"A: brake, choose, the picked letter", PadButton::A, {DIK_RETURN, DIK_A, DIK_SPACE}},
    {"B", PadButton::B, {DIK_ESCAPE, DIK_BACK}},
    {"back", PadButton::Back, {DIK_F1}},
    {"start", PadButton::Start, {DIK_RETURN, DIK_PAUSE}},
    {"left shoulder", PadButton::LeftShoulder, {DIK_Z}},
    {"right shoulder", PadButton::RightShoulder, {DIK_X}},
    {"right stick", PadButton::RightStick, {DIK_F12}},
    {"pad up", PadButton::DpadUp, {DIK_UP}},
    {"pad down", PadButton::DpadDown, {DIK_DOWN}},
    {"pad left", PadButton::DpadLeft, {DIK_LEFT}},
    {"pad right", PadButton::DpadRight, {DIK_RIGHT}},
    {"Y holds nothing", PadButton::Y, {}},
    {"guide holds nothing", PadButton::Guide, {}},
};

class PadButtonKeys : public GamepadMapperTest, public testing::WithParamInterface<PadButtonCase> {};

TEST_P(PadButtonKeys, ButtonsHoldTheirKeys) {
    const PadButtonCase& c = GetParam();
    press(c.button);
    EXPECT_EQ(frame(), c.keys);
    press(c.button, false);
    EXPECT_TRUE(frame().empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, PadButtonKeys, testing::ValuesIn(padButtonCases), test::CaseName());

TEST_F(GamepadMapperTest, TriggersHoldFireAndThrust) {
    pad.axes[static_cast<int>(PadAxis::TriggerRight)] = 0.8f;
    pad.axes[static_cast<int>(PadAxis::TriggerLeft)] = 0.6f;
    EXPECT_EQ(frame(), (std::vector<BYTE>{DIK_LCONTROL, DIK_LSHIFT}));
    // The trigger has to fall back for its key to be let go: 0.3 no longer holds fire, while the
    // other trigger at 0.6 still holds thrust.
    pad.axes[static_cast<int>(PadAxis::TriggerRight)] = 0.3f;
    EXPECT_EQ(frame(), (std::vector<BYTE>{DIK_LSHIFT}));
}

TEST_F(GamepadMapperTest, HeldABrakesButChoosesAndTypesOnlyAtTheStartOfThePress) {
    press(PadButton::A);
    for (int i = 0; i < GamepadMapper::AcceptTapReads; ++i) EXPECT_TRUE(holds(frame(), DIK_RETURN));
    // Comparing the whole list shows that the letter is gone along with DIK_RETURN, leaving the
    // brake alone.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(frame(), std::vector<BYTE>{DIK_SPACE});
    press(PadButton::A, false);
    // This frame lets the mapper see the button up, so that the next press counts as a new one.
    frame();
    press(PadButton::A);
    EXPECT_TRUE(holds(frame(), DIK_RETURN));
}

TEST_F(GamepadMapperTest, FullDeflectionTurnsAsFastAsTheArrowKey) {
    for (const float x : {1.0f, -1.0f}) {
        pad.axes[static_cast<int>(PadAxis::LeftX)] = x;
        // Each frame must match exactly here, with no averaging, so the stick at its end is never
        // a count faster or slower than the key.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(yawCounts(), x * GamepadMapper::FullDeflectionCounts);
    }
}

TEST_F(GamepadMapperTest, SteeringIsProportionalOnEitherSideOfTheArrowKey) {
    // Below and above where the stick starts holding the arrow key, over many frames the
    // turn is the shaped deflection times the full rate.
    for (const float x : {0.4f, 0.6f, 0.85f, -0.7f}) {
        SCOPED_TRACE(x);
        pad.axes[static_cast<int>(PadAxis::LeftX)] = x;
        float shapedX = 0.0f;
        float shapedY = 0.0f;
        GamepadMapper::shapeStick(x, 0.0f, &shapedX, &shapedY);
        float total = 0.0f;
        constexpr int Frames = 200;
        for (int i = 0; i < Frames; ++i) total += yawCounts();
        // Mouse motion comes in whole counts, so a fractional rate shows only in the average. The
        // tolerance of 0.02 over 200 frames allows the total to be off by 4 counts.
        EXPECT_NEAR(total / Frames, shapedX * GamepadMapper::FullDeflectionCounts, 0.02f);
        EXPECT_LT(std::fabs(shapedX), std::fabs(x));  // the curve is gentler than linear
        pad.axes[static_cast<int>(PadAxis::LeftX)] = 0.0f;
        frame();
    }
}

TEST_F(GamepadMapperTest, DeadZoneAndCentreDoNothing) {
    pad.axes[static_cast<int>(PadAxis::LeftX)] = 0.15f;
    pad.axes[static_cast<int>(PadAxis::LeftY)] = -0.1f;
    // Many frames, so that a leak too small to make a whole count at once has time to add up.
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(frame().empty());
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
    }
    // Comparisons with NaN are false, so it can slip past a dead zone check written as "less
    // than"; it must still give neither keys nor motion.
    pad.axes[static_cast<int>(PadAxis::LeftX)] = NAN;
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(dx, 0);
}

TEST_F(GamepadMapperTest, StickPushedOverHoldsTheArrowKeysForTheMenus) {
    // Positive Y is the stick pulled down, hence DIK_DOWN.
    pad.axes[static_cast<int>(PadAxis::LeftY)] = 0.9f;
    EXPECT_EQ(frame(), std::vector<BYTE>{DIK_DOWN});
    pad.axes[static_cast<int>(PadAxis::LeftY)] = -0.9f;
    EXPECT_EQ(frame(), std::vector<BYTE>{DIK_UP});
    pad.axes[static_cast<int>(PadAxis::LeftY)] = 0.0f;
    EXPECT_TRUE(frame().empty());
}

TEST_F(GamepadMapperTest, DpadPicksTheLetterThatATypes) {
    // Two steps down from A reach C, which is then typed for as long as the opening frames of the
    // press last.
    tap(PadButton::DpadDown);
    tap(PadButton::DpadDown);
    press(PadButton::A);
    EXPECT_TRUE(holds(frame(), DIK_C));
    EXPECT_TRUE(holds(frame(), DIK_C));
    press(PadButton::A, false);
    frame();
    EXPECT_EQ(mapper.pickedLetter(), 'A');  // the next letter is counted from A again
    tap(PadButton::DpadDown);
    // B puts the picker back to A after the step down had moved it to B.
    tap(PadButton::B);
    EXPECT_EQ(mapper.pickedLetter(), 'A');
    // From A, one step up wraps to Z and the second reaches Y.
    for (int i = 0; i < 2; ++i) tap(PadButton::DpadUp);
    EXPECT_EQ(mapper.pickedLetter(), 'Y');  // wraps round
    tap(PadButton::DpadDown);
    // Holding the d-pad is one step, not one a frame.
    press(PadButton::DpadDown);
    // The tap before went from Y to Z, so this press makes the single step to A. A step in each of
    // the ten frames would end at J.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(mapper.pickedLetter(), 'A');
}

TEST_F(GamepadMapperTest, XSwitchesFineSteeringOnAndOff) {
    tap(PadButton::X);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frame(), std::vector<BYTE>{DIK_NUMPAD0});
    tap(PadButton::X);
    EXPECT_TRUE(frame().empty());
}

TEST_F(GamepadMapperTest, RemovedPadHoldsNothingAndForgetsItsSwitch) {
    tap(PadButton::X);
    press(PadButton::A);
    pad.axes[static_cast<int>(PadAxis::LeftX)] = 1.0f;
    // The switch is on, A is down and the stick is at its end, yet a pad that is not connected
    // gives nothing. The mapper learns of the removal from the next frame.
    pad.connected = false;
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(dx, 0);
    // Clears the button and the stick as well, so that after reconnecting only a remembered switch
    // could still hold DIK_NUMPAD0.
    pad = GamepadState{};
    pad.connected = true;
    EXPECT_TRUE(frame().empty());
}

TEST_F(GamepadMapperTest, PadFollowsReboundKeysAndItsOwnBindings) {
    HeadlessHost host;
    host.install();
    RegistryStore& store = host.settingsStore();
    ASSERT_EQ(store.open("Software\\Zarnith"), ERROR_SUCCESS);
    auto set = [&](const char* name, const char* text) {
        // The length of a REG_SZ value includes the closing null: "y" is stored as 2 bytes.
        store.set(name, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
    };
    set("KeyFire", "RCONTROL");
    set("PadFire", "a");      // taken by PadAccept: ignored
    set("PadView", "y");
    set("PadAccept", "nope");  // unknown: ignored
    store.close();
    PadBindings padBindings;
    KeyBindings keyBindings;
    // Takes no host argument, so it has to run while the host holding these settings is installed.
    // The bindings are copied out before uninstall and handed to the mapper afterwards.
    loadInputBindings(&padBindings, &keyBindings);
    host.uninstall();
    mapper.setBindings(padBindings, keyBindings);

    pad.axes[static_cast<int>(PadAxis::TriggerRight)] = 1.0f;
    // The trigger still fires because the clashing PadFire was dropped, and it now holds the key
    // that the keyboard's fire was moved to.
    EXPECT_EQ(frame(), std::vector<BYTE>{DIK_RCONTROL});
    pad.axes[static_cast<int>(PadAxis::TriggerRight)] = 0.0f;
    press(PadButton::Y);
    EXPECT_EQ(frame(), std::vector<BYTE>{DIK_F1});
    press(PadButton::Y, false);
    press(PadButton::Back);
    // View moved to Y, so its former button no longer holds anything.
    EXPECT_TRUE(frame().empty());
    press(PadButton::Back, false);
    press(PadButton::A);
    EXPECT_TRUE(holds(frame(), DIK_RETURN));
}

}  // namespace
}  // namespace zarnith
