// Game controllers through SDL's GameController layer, driven by SDL's virtual joysticks: a
// pad plugged in or pulled out while the input exists, the last used of two driving, and the
// pad arriving through the SDL keyboard and mouse as the keys and motion the game reads.
#include "host/sdl/sdl_gamepads.h"
#include "host/sdl/sdl_input.h"
#include "host/sdl/sdl_input_device.h"
#include "host/xvfb_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace zarnith {
namespace {

// A virtual pad with every button and axis of the GameController layout.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << PadButtonCount) - 1u;
        desc.axis_mask = (1u << PadAxisCount) - 1u;
        desc.name = "Zarnith test pad";
        desc.userdata = this;
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<VirtualPad*>(self)->rumbles.push_back({low, high});
            return 0;
        };
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() { remove(); }

    bool attached() const { return joystick_ != nullptr; }
    void button(PadButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, static_cast<int>(b), down ? SDL_PRESSED : SDL_RELEASED);
    }
    void axis(PadAxis a, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, static_cast<int>(a), value); }
    SDL_JoystickID id() const { return SDL_JoystickInstanceID(joystick_); }
    void remove() {
        if (joystick_ == nullptr) return;
        const SDL_JoystickID mine = id();
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == mine) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }

    std::vector<std::pair<Uint16, Uint16>> rumbles;

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// The desktop's focus and keys held still; the pads are SDL's own.
class PadOnlySource : public SdlInputSource {
public:
    bool hasFocus(HWND) override { return true; }
    bool isFullscreen(HWND) override { return true; }
    const uint8_t* keyState(int* count) override {
        *count = SDL_NUM_SCANCODES;
        return keys;
    }
    uint32_t mouseButtons() override { return 0; }
    void takeMotion(int* dx, int* dy) override { *dx = *dy = 0; }
    bool relativeMode() override { return false; }
    void setRelativeMode(bool) override {}
    GamepadState readGamepad() override { return pads.poll(); }

    uint8_t keys[SDL_NUM_SCANCODES] = {};
    SdlGamepads pads;
};

class SdlGamepadTest : public test::SdlVideoTest {
protected:
    void SetUp() override {
        test::SdlVideoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        source = std::make_shared<PadOnlySource>();
        input = new SdlInput(source);
        ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), S_OK);
        ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), S_OK);
        ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), S_OK);
        ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse2), S_OK);
        ASSERT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), S_OK);
        ASSERT_EQ(mouse->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_FOREGROUND), S_OK);
        ASSERT_EQ(keyboard->Acquire(), S_OK);
        ASSERT_EQ(mouse->Acquire(), S_OK);
    }
    void TearDown() override {
        safeRelease(mouse);
        safeRelease(keyboard);
        safeRelease(input);
        source.reset();
        test::SdlVideoTest::TearDown();
    }
    // One frame as the game reads it: the keyboard, then the mouse.
    void read() {
        ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), S_OK);
        ASSERT_EQ(mouse->GetDeviceState(sizeof motion, &motion), S_OK);
    }
    bool held(BYTE key) const { return (keys[key] & 0x80) != 0; }

    std::shared_ptr<PadOnlySource> source;
    IDirectInput8* input = nullptr;
    IDirectInputDevice8* keyboard = nullptr;
    IDirectInputDevice8* mouse = nullptr;
    BYTE keys[256] = {};
    DIMOUSESTATE2 motion;
};

TEST_F(SdlGamepadTest, APadPluggedInDuringPlayNavigatesSteersFiresAndPauses) {
    if (IsSkipped() || HasFatalFailure()) return;
    read();
    EXPECT_EQ(source->pads.openCount(), 0);

    VirtualPad pad;
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    read();
    ASSERT_EQ(source->pads.openCount(), 1) << "the virtual pad is not a game controller";

    // The menus: the d-pad moves, A chooses, B goes back.
    pad.button(PadButton::DpadDown, true);
    read();
    EXPECT_TRUE(held(DIK_DOWN));
    pad.button(PadButton::DpadDown, false);
    pad.button(PadButton::A, true);
    read();
    EXPECT_TRUE(held(DIK_RETURN));
    EXPECT_FALSE(held(DIK_DOWN));
    pad.button(PadButton::A, false);
    pad.button(PadButton::B, true);
    read();
    EXPECT_TRUE(held(DIK_ESCAPE));
    pad.button(PadButton::B, false);

    // Play: the stick steers as mouse motion, the right trigger fires, Start pauses.
    pad.axis(PadAxis::LeftX, 22000);
    pad.axis(PadAxis::TriggerRight, 32767);
    LONG turned = 0;
    for (int i = 0; i < 20; ++i) {
        read();
        turned += motion.lX;
        EXPECT_TRUE(held(DIK_LCONTROL));
    }
    EXPECT_GT(turned, 0);
    pad.axis(PadAxis::LeftX, 0);
    pad.axis(PadAxis::TriggerRight, 0);
    pad.button(PadButton::Start, true);
    read();
    EXPECT_TRUE(held(DIK_PAUSE));
    EXPECT_FALSE(held(DIK_LCONTROL));
    EXPECT_EQ(motion.lX, 0);

    // Pulled out while Start is held: nothing held any more, and no restart needed.
    pad.remove();
    read();
    EXPECT_EQ(source->pads.openCount(), 0);
    EXPECT_FALSE(held(DIK_PAUSE));
}

TEST_F(SdlGamepadTest, TheLastPadUsedDrives) {
    if (IsSkipped() || HasFatalFailure()) return;
    VirtualPad first;
    VirtualPad second;
    ASSERT_TRUE(first.attached() && second.attached()) << SDL_GetError();
    read();
    ASSERT_EQ(source->pads.openCount(), 2);

    second.button(PadButton::Back, true);
    read();
    EXPECT_EQ(source->pads.driving(), second.id());
    EXPECT_TRUE(held(DIK_F1));
    second.button(PadButton::Back, false);
    read();

    first.axis(PadAxis::TriggerLeft, 32767);
    read();
    EXPECT_EQ(source->pads.driving(), first.id());
    EXPECT_TRUE(held(DIK_LSHIFT));
    // The other pad's held button does not act while this one drives.
    second.button(PadButton::LeftShoulder, true);
    first.axis(PadAxis::TriggerLeft, 32767);
    read();
    EXPECT_EQ(source->pads.driving(), second.id());
    EXPECT_TRUE(held(DIK_Z));
    EXPECT_FALSE(held(DIK_LSHIFT));

    // Only the driving pad rumbles.
    source->pads.rumble(0.5f, 200);
    EXPECT_TRUE(first.rumbles.empty());
    ASSERT_EQ(second.rumbles.size(), 1u);
    EXPECT_EQ(second.rumbles[0].first, 32767);
    EXPECT_EQ(second.rumbles[0].second, 32767);

    // The driving pad pulled out: the other takes over.
    second.remove();
    read();
    EXPECT_EQ(source->pads.driving(), first.id());
    EXPECT_TRUE(held(DIK_LSHIFT));
}

}  // namespace
}  // namespace zarnith
