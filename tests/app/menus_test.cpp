// The three menus: item texts and markers, cursor movement, the difficulty factors, the
// options with their effects and the display-mode change.
#include "app/game_fixture.h"
#include "support/case_name.h"

#include <string>
#include <vector>

namespace zarnith {
namespace {

// Drives the main, difficulty and options menus through whole frames with simulated keys, then
// checks the item texts, cursors, states and display device they leave behind. Tests put the app
// in a state with enter(), or reach the options through openOptions(), then set a cursor directly
// and send keys with press(). Order matters because the key delay runs on stateTimer and a cursor
// move sets it back to 0, so the helpers raise it to 1.0 before a key is due. The parameterized
// suites derive from this fixture to share those helpers.
class MenusTest : public test::GameFixture {
protected:
    // The state with its items built, its timer past every key delay.
    void enter(GameState state) {
        app->gameState = state;
        // From 0 this frame stays below the key delay and only builds the items. The cursors are
        // left alone, so a test may set menuCursor before the call and find it kept.
        app->stateTimer = 0.0f;
        frame();
        app->stateTimer = 1.0f;
    }
    // Copies the texts into strings, so a result stays valid when a later frame rebuilds the
    // items. Only the first menuItemCount entries are read, because the count differs between
    // menus.
    std::vector<std::string> items() const {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < app->menuItemCount; ++i) texts.emplace_back(app->menuItems[i]);
        return texts;
    }
    // Holds key for one frame with the timer past the delay, then lets go.
    void press(BYTE key) {
        app->stateTimer = 1.0f;
        input().press(key);
        frame();
        input().releaseAll();
    }
    // Looks up the current adapter and device on each call, so the result follows a mode change.
    // It refers into the catalog and is not a copy.
    const DeviceInfo& deviceInfo() const {
        const AdapterInfo& adapter = app->catalog.adapters[app->catalog.currentAdapter];
        return adapter.devices[adapter.currentDevice];
    }
    void openOptions() {
        // RESUME GAME takes row 0 while a game is in progress and pushes OPTIONS from row 1 to row
        // 2.
        app->menuCursor = app->gameInProgress != 0 ? 2 : 1;
        enter(GameState::MainMenu);
        press(DIK_RETURN);
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on in the
        // wrong state.
        ASSERT_EQ(app->gameState, GameState::OptionsMenu);
        app->stateTimer = 1.0f;
    }
};

TEST_F(MenusTest, MainMenuOffersResumeOnlyWhileAGameRuns) {
    enter(GameState::MainMenu);
    EXPECT_EQ(items(), (std::vector<std::string>{"NEW GAME", "OPTIONS", "HALL OF FAME", "CREDITS", "EXIT"}));
    // The state is not entered again here: one more frame has to be enough for RESUME GAME to
    // appear, so the list must follow gameInProgress from frame to frame.
    app->gameInProgress = 1;
    frame();
    EXPECT_EQ(items(),
              (std::vector<std::string>{"RESUME GAME", "NEW GAME", "OPTIONS", "HALL OF FAME", "CREDITS", "EXIT"}));
    enter(GameState::DifficultyMenu);
    EXPECT_EQ(items(), (std::vector<std::string>{"VERY EASY", "EASY", "NORMAL", "HARD", "SUICIDE"}));
}

// The member pointer lets one test body cover both cursors: menuCursor for the main and difficulty
// menus, optionsCursor for the options. The end rows assume no game in progress, which gives the
// main menu five items, rows 0 to 4; the options have rows 0 to 6.
struct CursorWrapCase {
    const char* name;
    GameState state;
    int32_t GameApp::*cursor;
    int32_t from;
    BYTE key;
    int32_t to;
};

const CursorWrapCase cursorWrapCases[] = {
    {"main menu, down from the last", GameState::MainMenu, &GameApp::menuCursor, 4, DIK_DOWN, 0},
    {"main menu, up from the first", GameState::MainMenu, &GameApp::menuCursor, 0, DIK_UP, 4},
    {"main menu, down in the middle", GameState::MainMenu, &GameApp::menuCursor, 2, DIK_DOWN, 3},
    {"difficulty menu, up from the first", GameState::DifficultyMenu, &GameApp::menuCursor, 0, DIK_UP, 4},
    {"options, down from the last", GameState::OptionsMenu, &GameApp::optionsCursor, 6, DIK_DOWN, 0},
    {"options, up from the first", GameState::OptionsMenu, &GameApp::optionsCursor, 0, DIK_UP, 6},
};

class CursorWrap : public MenusTest, public testing::WithParamInterface<CursorWrapCase> {};

TEST_P(CursorWrap, AtBothEnds) {
    const CursorWrapCase& c = GetParam();
    enter(c.state);
    // The cursor is set after enter(), so nothing that happens on entry can replace the starting
    // row.
    app.get()->*c.cursor = c.from;
    press(c.key);
    EXPECT_EQ(app.get()->*c.cursor, c.to) << gameStateName(c.state) << " from " << c.from;
    // A move must restart the delay. Otherwise a held key would move the cursor again on the very
    // next frame.
    EXPECT_EQ(app->stateTimer, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Menus, CursorWrap, testing::ValuesIn(cursorWrapCases), test::CaseName());

TEST_F(MenusTest, HeldDownMovesOnceTheDelayHasPassed) {
    enter(GameState::MainMenu);
    app->menuCursor = 0;
    // enter() left the timer at 1.0, which would let the first frame move at once; the count has
    // to start at 0.
    app->stateTimer = 0.0f;
    input().press(DIK_DOWN);
    std::vector<int> moves;
    for (int f = 1; f <= 20; ++f) {
        const int32_t before = app->menuCursor;
        // The key stays down throughout. Seven frames give 0.14 s, still too little, and the
        // eighth gives 0.16 s; a third move would fall on frame 24, after the loop has ended.
        frame();
        if (app->menuCursor != before) moves.push_back(f);
    }
    // 8 frames of 0.02 s are the first sum above 0.15 s; every move starts the count again.
    EXPECT_EQ(moves, (std::vector<int>{8, 16}));
}

TEST_F(MenusTest, DifficultyItemsSetTheFactorAndTheWaveTable) {
    const float factors[] = {0.4f, 0.6f, 0.8f, 1.0f, 1.4f};
    // Time limits of wave 2, which is index 1 of the table: 60 divided by the factor, fraction
    // dropped. For SUICIDE, 60 / 1.4 = 42.86 gives 42.
    const uint32_t wave2[] = {150, 100, 75, 60, 42};
    for (int32_t cursor = 0; cursor < 5; ++cursor) {
        // Choosing a difficulty leads to the briefing, so the menu is entered anew for each item.
        enter(GameState::DifficultyMenu);
        app->menuCursor = cursor;
        press(DIK_RETURN);
        EXPECT_EQ(app->gameState, GameState::Briefing);
        EXPECT_EQ(app->difficulty, factors[cursor]);
        EXPECT_EQ(app->waveTable[1].timeLimit, wave2[cursor]);
        EXPECT_EQ(app->gameInProgress, 1);
    }
    // A cursor outside rows 0 to 4 gives factor 1.0, the same as HARD, instead of reading past the
    // factors.
    EXPECT_EQ(GameApp::difficultyOf(-1), 1.0f);
    EXPECT_EQ(GameApp::difficultyOf(5), 1.0f);
}

TEST_F(MenusTest, NewGamePutsTheCursorOnNormalAndEscapeBringsItBack) {
    for (BYTE inProgress : {BYTE{0}, BYTE{1}}) {
        app->gameInProgress = inProgress;
        // The flag doubles as the row: NEW GAME is at 0 without a running game and at 1 below
        // RESUME GAME.
        app->menuCursor = inProgress;  // NEW GAME
        enter(GameState::MainMenu);
        press(DIK_RETURN);
        EXPECT_EQ(app->gameState, GameState::DifficultyMenu);
        EXPECT_EQ(app->menuCursor, 2);
        press(DIK_ESCAPE);
        EXPECT_EQ(app->gameState, GameState::MainMenu);
        // Escape has to replace the 2 used in the difficulty menu. Left at 2, the cursor would
        // rest on HALL OF FAME or on OPTIONS, depending on whether a game is in progress.
        EXPECT_EQ(app->menuCursor, inProgress);
        EXPECT_EQ(std::string(app->menuItems[app->menuCursor]), "NEW GAME");
    }
}

// A leading ) marks an option that is on and ( one that is off. On the mode and sensitivity rows,
// braces surround the value while the cursor is there; when it leaves, the opening brace turns
// into a space and the closing one goes.
TEST_F(MenusTest, OptionTextsCarryTheirMarkers) {
    openOptions();
    const ModeInfo& mode = deviceInfo().modes[app->optionsModeIndex];
    const std::string bits = mode.format == D3DFMT_X8R8G8B8 ? "32" : "16";
    const std::string size = std::to_string(mode.width) + "X" + std::to_string(mode.height) + "X" + bits;
    EXPECT_EQ(items(), (std::vector<std::string>{"MODE{" + size + "}", ")INVERT PITCH", ")HEADLIGHT", ")REFLECTIONS",
                                                 ")ZEPHYRA", "SENSITIVITY <=====?=====>", "DONE"}));
    // Row 5 is the sensitivity, so the braces must move there from the mode row within one frame,
    // while the two cleared flags change their markers.
    app->optionsCursor = 5;
    app->invertPitch = 0;
    app->zephyraOn = 0;
    frame();
    EXPECT_EQ(items(), (std::vector<std::string>{"MODE " + size, "(INVERT PITCH", ")HEADLIGHT", ")REFLECTIONS",
                                                 "(ZEPHYRA", "SENSITIVITY{<=====?=====>}", "DONE"}));
}

struct OptionToggleCase {
    const char* name;
    int32_t row;
    BYTE GameApp::*flag;
};

const OptionToggleCase optionToggleCases[] = {
    {"invert pitch", 1, &GameApp::invertPitch},
    {"headlight", 2, &GameApp::headlightOn},
    {"reflections", 3, &GameApp::reflectionsOn},
    {"zephyra", 4, &GameApp::zephyraOn},
};

class OptionToggle : public MenusTest, public testing::WithParamInterface<OptionToggleCase> {};

// The keys in turn on one option: each flips what the one before left.
TEST_P(OptionToggle, EnterLeftAndRightEachToggleIt) {
    const OptionToggleCase& c = GetParam();
    openOptions();
    app->optionsCursor = c.row;
    for (BYTE key : {DIK_RETURN, DIK_LEFT, DIK_RIGHT}) {
        const BYTE before = app.get()->*c.flag;
        press(key);
        // A flag has to end up as exactly 0 or 1, whatever nonzero value it held before.
        EXPECT_EQ(app.get()->*c.flag, before != 0 ? 0 : 1) << c.row << " key " << int(key);
        EXPECT_EQ(app->gameState, GameState::OptionsMenu);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, OptionToggle, testing::ValuesIn(optionToggleCases), test::CaseName());

// The valid range is 0 to 10 inclusive. The value is unsigned, so stepping left from 0 by plain
// subtraction would give 4294967295 rather than 10.
struct SensitivityStepCase {
    const char* name;
    uint32_t from;
    BYTE key;
    uint32_t to;
};

const SensitivityStepCase sensitivityStepCases[] = {
    {"right steps up", 5, DIK_RIGHT, 6},
    {"left steps down", 5, DIK_LEFT, 4},
    {"right from 10 wraps to 0", 10, DIK_RIGHT, 0},
    {"left from 0 wraps to 10", 0, DIK_LEFT, 10},
    // A stored value out of range wraps on the first step either way.
    {"out of range, left", 4000000000u, DIK_LEFT, 10},
    {"out of range, right", 4000000000u, DIK_RIGHT, 0},
    {"11, left", 11, DIK_LEFT, 10},
};

class SensitivityStep : public MenusTest, public testing::WithParamInterface<SensitivityStepCase> {};

TEST_P(SensitivityStep, StepsAndWraps) {
    const SensitivityStepCase& c = GetParam();
    openOptions();
    app->optionsCursor = 5;
    app->sensitivity = c.from;
    press(c.key);
    EXPECT_EQ(app->sensitivity, c.to) << c.from;
}

INSTANTIATE_TEST_SUITE_P(Steps, SensitivityStep, testing::ValuesIn(sensitivityStepCases), test::CaseName());

// Left takes precedence: 5 becomes 4, so the two keys neither cancel out to 5 nor step up to 6.
TEST_F(MenusTest, SensitivityWithLeftAndRightBothHeldStepsLeft) {
    openOptions();
    app->optionsCursor = 5;
    app->sensitivity = 5;
    app->stateTimer = 1.0f;
    input().press(DIK_LEFT);
    input().press(DIK_RIGHT);
    frame();
    input().releaseAll();
    EXPECT_EQ(app->sensitivity, 4u);
}

// The slider has one cell for each value from 0 to 10, and the knob replaces the cell of the
// current value. 4000000000 matches no cell, so the bar is drawn whole and nothing is written
// outside it.
TEST_F(MenusTest, SensitivityOutOfRangeDrawsASliderWithoutItsKnob) {
    openOptions();
    app->optionsCursor = 5;
    app->sensitivity = 4000000000u;
    frame();
    EXPECT_EQ(std::string(app->sensitivityText), "SENSITIVITY{<===========>}");
}

TEST_F(MenusTest, SliderTextMarksTheValue) {
    char text[80];
    EXPECT_STREQ(GameApp::sliderText(text, sizeof text, 5, 0, 10), "<=====?=====>");
    EXPECT_STREQ(GameApp::sliderText(text, sizeof text, 0, 0, 10), "<?==========>");
    EXPECT_STREQ(GameApp::sliderText(text, sizeof text, 10, 0, 10), "<==========?>");
    EXPECT_STREQ(GameApp::sliderText(text, sizeof text, 3, 0, 10), "<===?=======>");
    // A buffer too small keeps what fits, terminated.
    EXPECT_STREQ(GameApp::sliderText(text, 5, 0, 0, 10), "<?==");
}

TEST_F(MenusTest, ModeListWrapsAndAnIndexOffTheListFallsBack) {
    openOptions();
    const int32_t last = static_cast<int32_t>(deviceInfo().modeCount) - 1;
    // Wrapping can only be told from standing still if the list has at least two modes.
    ASSERT_GT(last, 0);
    app->optionsCursor = 0;
    app->optionsModeIndex = 0;
    press(DIK_LEFT);
    EXPECT_EQ(app->optionsModeIndex, last);
    press(DIK_RIGHT);
    EXPECT_EQ(app->optionsModeIndex, 0);
    press(DIK_RIGHT);
    EXPECT_EQ(app->optionsModeIndex, 1);
    // Left and Right together: Left wins.
    app->stateTimer = 1.0f;
    input().press(DIK_LEFT);
    input().press(DIK_RIGHT);
    frame();
    input().releaseAll();
    EXPECT_EQ(app->optionsModeIndex, 0);

    // An index far past the list must be reset to 0 before the text is built, or the mode array
    // would be read out of bounds.
    app->optionsModeIndex = 1000;
    frame();
    EXPECT_EQ(app->optionsModeIndex, 0);
    const ModeInfo& first = deviceInfo().modes[0];
    EXPECT_EQ(std::string(app->modeText).rfind("MODE{" + std::to_string(first.width) + "X", 0), 0u);
}

TEST_F(MenusTest, ApplyingTheModeInUseRecreatesNothing) {
    openOptions();
    const UINT created = host.display().devicesCreated();
    RecordingDevice* device = host.device();
    // Row 0 is MODE and row 6 is DONE. DONE comes last because it leaves for the main menu.
    for (int32_t row : {0, 6}) {
        app->optionsCursor = row;
        app->optionsModeIndex = static_cast<int32_t>(app->selectedModeIndex);
        press(DIK_RETURN);
        // The count is checked along with the pointer, since a new device could be given the
        // address of the old one.
        EXPECT_EQ(host.display().devicesCreated(), created);
        EXPECT_EQ(host.device(), device);
    }
    EXPECT_EQ(app->gameState, GameState::MainMenu);
}

TEST_F(MenusTest, ApplyingAnotherModeRecreatesTheDeviceInIt) {
    openOptions();
    const UINT created = host.display().devicesCreated();
    // The remainder keeps the target on the list when the last mode is in use: with four modes,
    // index 3 leads to 0.
    const int32_t target = (static_cast<int32_t>(app->selectedModeIndex) + 1) % static_cast<int32_t>(deviceInfo().modeCount);
    app->optionsCursor = 0;
    app->optionsModeIndex = target;
    press(DIK_RETURN);
    EXPECT_EQ(host.display().devicesCreated(), created + 1);
    EXPECT_EQ(app->selectedModeIndex, static_cast<UINT>(target));
    EXPECT_EQ(deviceInfo().currentMode, static_cast<UINT>(target));
    EXPECT_EQ(app->gameState, GameState::OptionsMenu);
    // A count of 0 shows that any pause taken for the change was released again.
    EXPECT_EQ(app->pauseCount, 0u);
    EXPECT_TRUE(app->ready);
    ASSERT_NE(app->device, nullptr);
    // Asks the new device itself, so the test does not rest on the app's own indices alone.
    D3DDISPLAYMODE mode;
    ASSERT_EQ(app->device->GetDisplayMode(&mode), S_OK);
    EXPECT_EQ(mode.Width, deviceInfo().modes[target].width);
}

TEST_F(MenusTest, EscapeDropsAChosenModeButKeepsToggledOptions) {
    openOptions();
    const UINT selected = app->selectedModeIndex;
    const UINT created = host.display().devicesCreated();
    app->optionsCursor = 0;
    // Moves only the index shown in the menu. Without Enter on MODE or DONE it must not reach
    // selectedModeIndex.
    press(DIK_RIGHT);
    app->optionsCursor = 1;
    press(DIK_RETURN);
    press(DIK_ESCAPE);
    EXPECT_EQ(app->gameState, GameState::MainMenu);
    EXPECT_EQ(app->selectedModeIndex, selected);
    EXPECT_EQ(host.display().devicesCreated(), created);
    EXPECT_EQ(app->invertPitch, 0);
}

struct FailedModeChangeCase {
    const char* name;
    bool holdReference;
    HRESULT expected;
};

const FailedModeChangeCase failedModeChangeCases[] = {
    {"the device is still referenced", true, D3DAPPERR_NONZEROREFCOUNT},
    {"no device can be made", false, E_FAIL},
};

class FailedModeChange : public MenusTest, public testing::WithParamInterface<FailedModeChangeCase> {};

TEST_P(FailedModeChange, AModeChangeThatCannotRecreateTheDeviceEndsTheGame) {
    const FailedModeChangeCase& c = GetParam();
    openOptions();
    // Cleared first, so that a box found at the end must come from the failed change.
    host.windowSystem().clearMessageBoxes();
    IDirect3DDevice8* held = app->device;
    if (c.holdReference) {
        // The extra reference keeps the count above zero when the app releases the device. It is
        // given back after the checks.
        held->AddRef();
    } else {
        // Creation has to fail on each adapter and device type, or a fallback to another one could
        // still succeed.
        for (HeadlessAdapter& adapter : host.display().adapters())
            for (HeadlessDeviceType& type : adapter.deviceTypes) type.createResult = E_FAIL;
    }
    app->optionsCursor = 0;
    app->optionsModeIndex = (static_cast<int32_t>(app->selectedModeIndex) + 1) %
                            static_cast<int32_t>(deviceInfo().modeCount);
    // Done by hand instead of with press(), which discards the result of frame(); here that
    // HRESULT is what is tested.
    app->stateTimer = 1.0f;
    input().press(DIK_RETURN);
    const HRESULT hr = frame();
    input().releaseAll();
    EXPECT_TRUE(FAILED(hr));
    if (c.holdReference) {
        EXPECT_EQ(hr, c.expected);
    }
    EXPECT_FALSE(host.windowSystem().messageBoxes().empty());
    if (c.holdReference) held->Release();
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedModeChange, testing::ValuesIn(failedModeChangeCases), test::CaseName());

}  // namespace
}  // namespace zarnith
