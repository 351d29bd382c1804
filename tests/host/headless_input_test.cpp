/*
 * Reads a keyboard and a mouse through DirectInput calls while the test scripts what they see by
 * writing to the host's InputState. SetUp installs the host and creates the devices, prepare()
 * gives them the data format and cooperative level, and only after Acquire does GetDeviceState
 * deliver anything. The tests follow that order, break it on purpose, and take the focus away in
 * the middle.
 */
#include "host/headless/headless_host.h"
#include "host/headless/headless_input_device.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

// Keyboard and mouse made the way the game makes them, through the installed host.
class HeadlessInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.install();
        void* made = nullptr;
        ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr),
                  S_OK);
        input = static_cast<IDirectInput8*>(made);
        ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), S_OK);
        ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), S_OK);
    }
    // Expecting 0 from each Release makes a test fail if it leaves a reference behind. All three
    // pointers are used unchecked, so a test that releases one itself must put a new object in its
    // place. The host is uninstalled last, after the objects made through it.
    void TearDown() override {
        EXPECT_EQ(keyboard->Release(), 0u);
        EXPECT_EQ(mouse->Release(), 0u);
        EXPECT_EQ(input->Release(), 0u);
        host.uninstall();
    }

    // Kept apart from SetUp so that a test can first try the devices without a format.
    void prepare() {
        ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), S_OK);
        ASSERT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY), S_OK);
        ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse2), S_OK);
        ASSERT_EQ(mouse->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_FOREGROUND), S_OK);
    }

    HeadlessHost host;
    // Bound to a part of host, so host must stay declared above it.
    InputState& state = host.inputState();
    IDirectInput8* input = nullptr;
    IDirectInputDevice8* keyboard = nullptr;
    IDirectInputDevice8* mouse = nullptr;
};

TEST_F(HeadlessInputTest, ReadsTheScriptedState) {
    prepare();
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(mouse->Acquire(), S_OK);
    state.press(DIK_LCONTROL);
    state.keys[DIK_Z] = 1;  // any non-zero byte is a held key
    state.pressButton(1);
    // Movements add up until they are read: 5 + 2 = 7 across and -3 + 1 = -2 down.
    state.moveMouse(5, -3);
    state.moveMouse(2, 1);

    BYTE keys[256];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), S_OK);
    EXPECT_EQ(keys[DIK_LCONTROL], 0x80);
    EXPECT_EQ(keys[DIK_Z], 0x80);
    EXPECT_EQ(keys[DIK_X], 0);

    DIMOUSESTATE2 motion;
    ASSERT_EQ(mouse->GetDeviceState(sizeof motion, &motion), S_OK);
    EXPECT_EQ(motion.lX, 7);
    EXPECT_EQ(motion.lY, -2);
    EXPECT_EQ(motion.rgbButtons[1], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof motion, &motion), S_OK);
    EXPECT_EQ(motion.lX, 0) << "motion is reported once";
    EXPECT_EQ(motion.lY, 0);
    EXPECT_EQ(motion.rgbButtons[1], 0x80) << "held buttons stay held";

    state.releaseAll();
    keyboard->GetDeviceState(sizeof keys, keys);
    EXPECT_EQ(keys[DIK_LCONTROL], 0);
}

TEST_F(HeadlessInputTest, FormatsAndSizesMustMatch) {
    BYTE keys[256];
    // These refusals must be tried before prepare(), which supplies the missing format.
    EXPECT_EQ(keyboard->Acquire(), E_INVALIDARG) << "no data format yet";
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse2), E_INVALIDARG);
    EXPECT_EQ(mouse->SetDataFormat(&c_dfDIKeyboard), E_INVALIDARG);
    // Both sharing modes at once are refused, and so is the next call, which names neither
    // foreground nor background.
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              E_INVALIDARG);
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE), E_INVALIDARG);
    prepare();
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    EXPECT_EQ(keyboard->Acquire(), S_FALSE) << "already acquired";
    // The size must match the keyboard format's 256 bytes, even on an acquired device.
    EXPECT_EQ(keyboard->GetDeviceState(20, keys), E_INVALIDARG);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, nullptr), E_INVALIDARG);
    ASSERT_EQ(keyboard->Unacquire(), S_OK);
    EXPECT_EQ(keyboard->Unacquire(), S_FALSE);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);

    IDirectInputDevice8* other = nullptr;
    EXPECT_EQ(input->CreateDevice(GUID_NULL, &other, nullptr), E_INVALIDARG);
    EXPECT_EQ(other, nullptr);
}

TEST_F(HeadlessInputTest, LosingTheFocusTakesTheDevicesAway) {
    prepare();
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    // The loss shows at the next read: that one reports DIERR_INPUTLOST and drops the acquisition,
    // so the read after it finds the device not acquired.
    state.focusLost = true;
    BYTE keys[256];
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    EXPECT_EQ(mouse->Acquire(), DIERR_OTHERAPPHASPRIO);
    state.acquireFailure = DIERR_INPUTLOST;
    EXPECT_EQ(mouse->Acquire(), DIERR_INPUTLOST) << "the failure code is the test's to choose";

    state.focusLost = false;
    state.press(DIK_RETURN);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED) << "it must be acquired again";
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), S_OK);
    EXPECT_EQ(keys[DIK_RETURN], 0x80);
    EXPECT_TRUE(static_cast<HeadlessInputDevice*>(keyboard)->acquired());
}

TEST_F(HeadlessInputTest, DevicesOutliveTheirInputObject) {
    prepare();
    // The count reaches 0 with both devices still alive, so they hold no counted reference to
    // their creator.
    EXPECT_EQ(input->Release(), 0u);
    input = nullptr;
    ASSERT_EQ(mouse->Acquire(), S_OK);
    state.moveMouse(1, 1);
    DIMOUSESTATE2 motion;
    EXPECT_EQ(mouse->GetDeviceState(sizeof motion, &motion), S_OK);
    EXPECT_EQ(motion.lX, 1);
    // TearDown releases input and expects 0, so it needs a fresh object here.
    void* made = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr), S_OK);
    input = static_cast<IDirectInput8*>(made);
}

}  // namespace
}  // namespace zarnith
