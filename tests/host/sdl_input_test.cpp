// The desktop keyboard and mouse: SDL keys as DirectInput key codes, the button order,
// acquisition by focus, and when the pointer is held for steering.
#include "host/desktop_host.h"
#include "host/sdl/sdl_input.h"
#include "host/sdl/sdl_input_device.h"
#include "support/case_name.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <memory>

namespace zarnith {
namespace {

// The desktop as a test sets it.
class FakeInputSource : public SdlInputSource {
public:
    // Focus and full screen come from the two flags, whatever handle is passed, so a test changes
    // the desktop by setting a field.
    bool hasFocus(HWND) override { return focused; }
    bool isFullscreen(HWND) override { return fullscreen; }
    const uint8_t* keyState(int* count) override {
        *count = SDL_NUM_SCANCODES;
        // The pointer is to the live array, so a key a test sets after Acquire is there for the
        // next read.
        return keys;
    }
    uint32_t mouseButtons() override { return buttons; }
    void takeMotion(int* dx, int* dy) override {
        *dx = motionX;
        *dy = motionY;
        // Motion is handed over once. A second take with no new motion between gives 0, 0, as a
        // relative mouse would.
        motionX = motionY = 0;
    }
    bool relativeMode() override { return relative; }
    void setRelativeMode(bool on) override {
        relative = on;
        ++modeChanges;
    }

    bool focused = true;
    bool fullscreen = false;
    uint8_t keys[SDL_NUM_SCANCODES] = {};
    uint32_t buttons = 0;
    int motionX = 0;
    int motionY = 0;
    bool relative = false;
    int modeChanges = 0;
};

// Both devices get a format and a cooperative level here but are not acquired, so each test
// acquires the one it uses and can check what happens before that.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test keeps its own share of the source. It can alter the desktop while the devices
        // are in use, and still read the relative flag after the mouse is released.
        source = std::make_shared<FakeInputSource>();
        input = new SdlInput(source);
        ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), S_OK);
        ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), S_OK);
        ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), S_OK);
        ASSERT_EQ(keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY), S_OK);
        ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse2), S_OK);
        ASSERT_EQ(mouse->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND), S_OK);
    }
    void TearDown() override {
        // A test may have released the mouse already, and a failed assertion in SetUp can leave
        // these pointers null. TearDown runs in both cases.
        safeRelease(mouse);
        safeRelease(keyboard);
        safeRelease(input);
    }
    // Several tests call this only for what a read does to relative mode. Calls that expect an
    // error drop the returned state and use just the result check.
    DIMOUSESTATE2 readMouse(HRESULT expected = S_OK) {
        DIMOUSESTATE2 state;
        EXPECT_EQ(mouse->GetDeviceState(sizeof state, &state), expected);
        return state;
    }

    // An invented handle. The fake source ignores its value, so these tests need no window and no
    // display.
    HWND window = reinterpret_cast<HWND>(uintptr_t(7));
    std::shared_ptr<FakeInputSource> source;
    IDirectInput8* input = nullptr;
    IDirectInputDevice8* keyboard = nullptr;
    IDirectInputDevice8* mouse = nullptr;
};

struct KeyCodeCase {
    const char* name;
    SDL_Scancode scancode;
    BYTE code;
};

// Left and right Ctrl, and Return and keypad Enter, have separate DirectInput codes and must not
// be folded together. In the digit row 0 comes after 9, so 1 is 0x02 and 0 is 0x0B.
const KeyCodeCase keyCodeCases[] = {
    {"up", SDL_SCANCODE_UP, DIK_UP},
    {"down", SDL_SCANCODE_DOWN, DIK_DOWN},
    {"left", SDL_SCANCODE_LEFT, DIK_LEFT},
    {"right", SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {"Z", SDL_SCANCODE_Z, DIK_Z},
    {"X", SDL_SCANCODE_X, DIK_X},
    {"left control", SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {"keypad 0", SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {"F12", SDL_SCANCODE_F12, DIK_F12},
    {"left shift", SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {"F1", SDL_SCANCODE_F1, DIK_F1},
    {"pause", SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {"escape", SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {"return", SDL_SCANCODE_RETURN, DIK_RETURN},
    {"space", SDL_SCANCODE_SPACE, DIK_SPACE},
    {"backspace", SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {"A", SDL_SCANCODE_A, DIK_A},
    {"K", SDL_SCANCODE_K, DIK_K},
    {"M", SDL_SCANCODE_M, 0x32},
    {"right control", SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {"keypad enter", SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {"1", SDL_SCANCODE_1, 0x02},
    {"0", SDL_SCANCODE_0, 0x0B},
    {"delete", SDL_SCANCODE_DELETE, DIK_DELETE},
};

class SdlKeyCode : public testing::TestWithParam<KeyCodeCase> {};

TEST_P(SdlKeyCode, GameKeysGetTheirSetOneCodes) {
    const KeyCodeCase& c = GetParam();
    EXPECT_EQ(dikFromScancode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
}

INSTANTIATE_TEST_SUITE_P(Keys, SdlKeyCode, testing::ValuesIn(keyCodeCases), test::CaseName());

// Zero means "no code". A caller can tell an unmapped key from a mapped one only because no letter
// yields zero.
TEST(SdlKeyMap, KeysWithoutACodeGetNoneAndEveryLetterADistinctOne) {
    EXPECT_EQ(dikFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(dikFromScancode(SDL_SCANCODE_AUDIOPLAY), 0);
    // The scancode is a plain int, so a negative one can be passed and must give no code either.
    EXPECT_EQ(dikFromScancode(-5), 0);
    bool seen[256] = {};
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_Z; ++s) {
        const BYTE code = dikFromScancode(s);
        EXPECT_NE(code, 0);
        // If two letters shared a code, pressing one would read as the other. A BYTE cannot exceed
        // 255, so it always fits the array.
        EXPECT_FALSE(seen[code]) << s;
        seen[code] = true;
    }
}

TEST(SdlKeyMap, StateFillsOnlyHeldKeysAndIgnoresShortArrays) {
    uint8_t state[SDL_NUM_SCANCODES] = {};
    state[SDL_SCANCODE_A] = 1;
    state[SDL_SCANCODE_LCTRL] = 1;
    BYTE keys[256];
    // A pattern other than zero shows whether every entry is written: one left at 0x55 would be
    // counted as held below.
    std::memset(keys, 0x55, sizeof keys);
    fillKeyState(state, SDL_NUM_SCANCODES, keys);
    int held = 0;
    for (BYTE k : keys) held += k != 0;
    EXPECT_EQ(held, 2);
    // DirectInput marks a pressed key with the high bit, so SDL's 1 has to become 0x80.
    EXPECT_EQ(keys[DIK_A], 0x80);
    EXPECT_EQ(keys[DIK_LCONTROL], 0x80);

    // An array that ends before Left Ctrl's scancode is not read past its end.
    fillKeyState(state, SDL_SCANCODE_LCTRL, keys);
    EXPECT_EQ(keys[DIK_A], 0x80);
    // The call before left 0x80 here, so the zero shows that each fill clears old keys as well as
    // setting new ones.
    EXPECT_EQ(keys[DIK_LCONTROL], 0);
    // With no key array at all, the result is a keyboard with nothing held.
    fillKeyState(nullptr, 0, keys);
    EXPECT_EQ(keys[DIK_A], 0);
}

struct MouseButtonCase {
    const char* name;
    int sdlButton;
    int index;
};

// SDL numbers the buttons left, middle, right, while DirectInput wants left, right, middle. Right
// is SDL button 3 but index 1, and middle is SDL button 2 but index 2.
const MouseButtonCase mouseButtonCases[] = {
    {"left", SDL_BUTTON_LEFT, 0}, {"right", SDL_BUTTON_RIGHT, 1}, {"middle", SDL_BUTTON_MIDDLE, 2},
    {"X1", SDL_BUTTON_X1, 3},     {"X2", SDL_BUTTON_X2, 4},
};

class SdlMouseButton : public testing::TestWithParam<MouseButtonCase> {};

TEST_P(SdlMouseButton, ButtonsInDirectInputsOrder) {
    const MouseButtonCase& c = GetParam();
    BYTE buttons[8];
    // SDL_BUTTON turns a number into a mask bit: right is 3, so the mask is 1 << 2 = 4 and only
    // buttons[1] may be set. The array starts uninitialised, so all eight entries have to be
    // written.
    fillMouseButtons(SDL_BUTTON(c.sdlButton), buttons);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buttons[i], i == c.index ? 0x80 : 0) << c.sdlButton << " " << i;
}

INSTANTIATE_TEST_SUITE_P(Buttons, SdlMouseButton, testing::ValuesIn(mouseButtonCases), test::CaseName());

TEST_F(SdlInputTest, AcquisitionFollowsTheFocus) {
    BYTE keys[256];
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    source->focused = false;
    EXPECT_EQ(keyboard->Acquire(), SdlInputDevice::AcquireRefused);
    source->focused = true;
    EXPECT_EQ(keyboard->Acquire(), S_OK);
    // Acquiring again is harmless. S_FALSE is still a success code and says the device was already
    // held.
    EXPECT_EQ(keyboard->Acquire(), S_FALSE);

    source->keys[SDL_SCANCODE_RETURN] = 1;
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), S_OK);
    EXPECT_EQ(keys[DIK_RETURN], 0x80);

    // The focus goes: one lost read, then not acquired until the focus is back.
    source->focused = false;
    // Nothing tells the device that the focus went. The next read finds out, reports the loss and
    // gives up the acquisition.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), SdlInputDevice::AcquireRefused);
    source->focused = true;
    EXPECT_EQ(keyboard->Acquire(), S_OK);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), S_OK);
}

TEST_F(SdlInputTest, FormatsLevelsAndSizesAreChecked) {
    IDirectInputDevice8* other = nullptr;
    EXPECT_EQ(input->CreateDevice(GUID_NULL, &other, nullptr), E_INVALIDARG);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse2), E_INVALIDARG);
    // Exclusive and non-exclusive contradict each other, so asking for both is refused.
    EXPECT_EQ(mouse->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              E_INVALIDARG);
    // The mouse has to be acquired before the size checks. Otherwise a read could fail for want of
    // acquisition and prove nothing about its arguments.
    ASSERT_EQ(mouse->Acquire(), S_OK);
    EXPECT_EQ(mouse->SetDataFormat(&c_dfDIMouse2), E_INVALIDARG);  // not while acquired
    BYTE tooSmall[4];
    EXPECT_EQ(mouse->GetDeviceState(sizeof tooSmall, tooSmall), E_INVALIDARG);
    EXPECT_EQ(mouse->GetDeviceState(sizeof(DIMOUSESTATE2), nullptr), E_INVALIDARG);
}

TEST_F(SdlInputTest, MouseReportsMotionOnceAndItsButtons) {
    source->motionX = 99;  // before the focus came: not steering
    ASSERT_EQ(mouse->Acquire(), S_OK);
    source->motionX = 25;
    source->motionY = -3;
    source->buttons = SDL_BUTTON(SDL_BUTTON_RIGHT);
    DIMOUSESTATE2 state = readMouse();
    EXPECT_EQ(state.lX, 25);
    EXPECT_EQ(state.lY, -3);
    // The source has no wheel value to offer, so lZ stays zero.
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    // The first read used up the motion, so a second one with the mouse at rest must not turn the
    // player again.
    state = readMouse();
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
}

TEST_F(SdlInputTest, FullScreenHoldsThePointerWhileAcquired) {
    source->fullscreen = true;
    ASSERT_EQ(mouse->Acquire(), S_OK);
    // No button is down, so full screen alone is enough to hold the pointer.
    readMouse();
    EXPECT_TRUE(source->relative);
    // Escape leads to the menu but full screen keeps the pointer.
    source->keys[SDL_SCANCODE_ESCAPE] = 1;
    readMouse();
    EXPECT_TRUE(source->relative);
    source->focused = false;
    // The read that reports the lost focus also frees the pointer, or it would stay captured while
    // another window is in use.
    readMouse(DIERR_INPUTLOST);
    EXPECT_FALSE(source->relative);
}

TEST_F(SdlInputTest, AWindowHoldsThePointerFromAClickUntilEscapeOrFocusLoss) {
    ASSERT_EQ(mouse->Acquire(), S_OK);
    readMouse();
    EXPECT_FALSE(source->relative);  // menus in a window: the pointer is free

    source->buttons = SDL_BUTTON(SDL_BUTTON_LEFT);
    const DIMOUSESTATE2 click = readMouse();
    EXPECT_EQ(click.rgbButtons[0], 0x80);  // the capturing click also fires
    EXPECT_TRUE(source->relative);
    source->buttons = 0;
    // Letting go of the button does not free the pointer. The click starts the hold but need not
    // last.
    readMouse();
    EXPECT_TRUE(source->relative);

    source->keys[SDL_SCANCODE_ESCAPE] = 1;
    readMouse();
    EXPECT_FALSE(source->relative);
    source->keys[SDL_SCANCODE_ESCAPE] = 0;
    // Letting go of Escape does not take the pointer back. That needs a new click.
    readMouse();
    EXPECT_FALSE(source->relative);

    source->buttons = SDL_BUTTON(SDL_BUTTON_LEFT);
    readMouse();
    EXPECT_TRUE(source->relative);
    source->focused = false;
    readMouse(DIERR_INPUTLOST);
    EXPECT_FALSE(source->relative);
    // Back in focus the pointer is free again until the next click.
    source->focused = true;
    // The button is let go first, because one still held at the next read could count as the click
    // that captures.
    source->buttons = 0;
    ASSERT_EQ(mouse->Acquire(), S_OK);
    readMouse();
    EXPECT_FALSE(source->relative);
}

TEST_F(SdlInputTest, ReleasingTheMouseFreesThePointer) {
    source->fullscreen = true;
    ASSERT_EQ(mouse->Acquire(), S_OK);
    readMouse();
    // The hold must be real before the release, or the final check would pass without showing
    // anything.
    ASSERT_TRUE(source->relative);
    safeRelease(mouse);
    EXPECT_FALSE(source->relative);
}

class SdlInputDesktopTest : public test::XvfbTest {};

TEST_F(SdlInputDesktopTest, TheDesktopHostOffersTheKeyboardAndTheMouse) {
    if (IsSkipped() || HasFatalFailure()) return;
    resetWindowing();
    {
        // The inner block ends the host's life before the second resetWindowing. The settings path
        // points into the test's temporary directory.
        DesktopHost host(std::string(::testing::TempDir()) + "zarnith-sdl-input-settings.reg");
        ASSERT_TRUE(host.hasDisplay());
        IDirectInput8* desktopInput = nullptr;
        ASSERT_EQ(host.createInput(&desktopInput), S_OK);
        ASSERT_NE(desktopInput, nullptr);
        IDirectInputDevice8* keys = nullptr;
        ASSERT_EQ(desktopInput->CreateDevice(GUID_SysKeyboard, &keys, nullptr), S_OK);
        ASSERT_EQ(keys->SetDataFormat(&c_dfDIKeyboard), S_OK);
        // Without a window there is no focus to acquire with.
        EXPECT_EQ(keys->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), S_OK);
        EXPECT_EQ(keys->Acquire(), SdlInputDevice::AcquireRefused);
        safeRelease(keys);
        safeRelease(desktopInput);
    }
    resetWindowing();
}

}  // namespace
}  // namespace zarnith
