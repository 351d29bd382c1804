// The controls as the game reads them: keys rebound in the settings at the next start, P as
// a second pause key, and the pad arriving as the same keys and mouse motion.
#include "game_fixture.h"

#include <cstring>

namespace zarnith {
namespace {

class ControlsTest : public test::GameFixture {
protected:
    // Stores the values, then starts the game afresh so that it reads them.
    void restartWith(std::initializer_list<std::pair<const char*, const char*>> values) {
        app->handleMessage(app->window, WM_CLOSE, 0, 0);
        app.reset();
        RegistryStore& store = host.settingsStore();
        ASSERT_EQ(store.open("Software\\Zarnith"), ERROR_SUCCESS);
        for (const auto& [name, text] : values)
            store.set(name, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
        store.close();
        app = std::make_unique<GameApp>();
        ASSERT_EQ(app->create(nullptr), S_OK);
        frame();
    }
    void hold(BYTE key) {
        input().releaseAll();
        input().press(key);
        frame();
    }
    // The yaw rate one frame of play leaves, from a still ship.
    float yawAfterOneFrame() {
        app->ship->yawRate = 0.0f;
        frame();
        return app->ship->yawRate;
    }
    GamepadState& pad() { return input().pad; }
};

TEST_F(ControlsTest, ReboundKeysTakeEffectAtTheNextStart) {
    restartWith({{"KeyFire", "RCONTROL"}, {"KeyThrust", "NOSUCHKEY"}, {"KeyBrake", "RCONTROL"}});
    hold(DIK_RCONTROL);
    EXPECT_EQ(app->controls.fire, 1u);
    EXPECT_EQ(app->controls.brake, 0u);
    hold(DIK_LCONTROL);
    EXPECT_EQ(app->controls.fire, 0u);
    hold(DIK_LSHIFT);  // the unknown key left thrust on its default
    EXPECT_EQ(app->controls.thrust, 1u);
    hold(DIK_SPACE);
    EXPECT_EQ(app->controls.brake, 1u);
}

TEST_F(ControlsTest, PPausesPlayAndStillTypesInTheInitials) {
    startPlaying();
    for (int i = 0; i < 20; ++i) frame();
    hold(DIK_P);
    EXPECT_EQ(app->gameState, GameState::Paused);
    input().releaseAll();
    for (int i = 0; i < 20; ++i) frame();
    hold(DIK_P);
    EXPECT_EQ(app->gameState, GameState::Playing);

    app->gameState = GameState::EnterInitials;
    app->initialsLength = 0;
    app->stateTimer = 1.0f;
    hold(DIK_P);
    EXPECT_EQ(app->initialsLength, 1);
    EXPECT_EQ(app->initials[0], 'P');
}

TEST_F(ControlsTest, PadSteersAsTheKeysDoAtFullDeflectionAndLessBelow) {
    startPlaying();
    input().releaseAll();
    input().press(DIK_RIGHT);
    const float key = yawAfterOneFrame();
    input().releaseAll();
    ASSERT_LT(key, 0.0f);

    pad().connected = true;
    pad().axes[static_cast<int>(PadAxis::LeftX)] = 1.0f;
    EXPECT_FLOAT_EQ(yawAfterOneFrame(), key);
    // Fine steering (X) slows the stick as it slows the keys.
    pad().buttons[static_cast<int>(PadButton::X)] = true;
    frame();
    pad().buttons[static_cast<int>(PadButton::X)] = false;
    EXPECT_FLOAT_EQ(yawAfterOneFrame(), key * 0.25f);
    pad().buttons[static_cast<int>(PadButton::X)] = true;
    frame();
    pad().buttons[static_cast<int>(PadButton::X)] = false;

    pad().axes[static_cast<int>(PadAxis::LeftX)] = 0.7f;
    float sum = 0.0f;
    for (int i = 0; i < 40; ++i) sum += yawAfterOneFrame();
    EXPECT_LT(sum / 40.0f, 0.0f);
    EXPECT_GT(sum / 40.0f, key * 0.6f);
}

TEST_F(ControlsTest, PadButtonsAreTheControlsOfTheirKeys) {
    pad().connected = true;
    pad().buttons[static_cast<int>(PadButton::Start)] = true;
    frame();
    EXPECT_EQ(app->controls.pause, 1u);
    EXPECT_EQ(app->controls.enter, 1u);
    pad().release();
    pad().axes[static_cast<int>(PadAxis::TriggerRight)] = 1.0f;
    frame();
    EXPECT_EQ(app->controls.fire, 1u);
    // A removed pad holds nothing.
    pad() = GamepadState{};
    frame();
    EXPECT_EQ(app->controls.fire, 0u);
}

TEST_F(ControlsTest, PadRumblesWhenTheShipIsHurtOrDestroyedButNeverInTheMenus) {
    pad().connected = true;
    startPlaying();
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(input().rumbles, 0);

    app->ship->health = 0.9f;
    frame();
    EXPECT_EQ(input().rumbles, 1);
    EXPECT_NEAR(input().rumbleStrength, 0.55f, 1e-4f);
    EXPECT_EQ(input().rumbleMs, GameApp::HurtRumbleMs);
    app->ship->health = 0.2f;  // a heavy blow: full strength
    frame();
    EXPECT_EQ(input().rumbles, 2);
    EXPECT_FLOAT_EQ(input().rumbleStrength, 1.0f);
    frame();
    EXPECT_EQ(input().rumbles, 2);  // once a hurt

    pad().buttons[static_cast<int>(PadButton::RightStick)] = true;  // self-destruct
    frame();
    pad().release();
    EXPECT_EQ(input().rumbles, 3);
    EXPECT_EQ(input().rumbleMs, GameApp::DestroyedRumbleMs);

    app->gameState = GameState::MainMenu;
    app->ship->health = 0.1f;
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(input().rumbles, 3);
}

}  // namespace
}  // namespace zarnith
