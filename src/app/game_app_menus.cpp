// The three menus: the main menu, the difficulty menu that starts a game and the options
// with the display-mode choice. Item texts carry the font's marker characters: ")" and "("
// for an option on and off, "{" and "}" around the value under the cursor.
#include "app/game_app.h"

#include "shell/cue_controls.h"
#include "shell/sound_bank.h"

#include <cstdio>

namespace zarnith {

namespace {

// The order must match MainItem, since mainMenuStep uses the row number as the item.
const char* const mainMenuTexts[] = {"NEW GAME", "OPTIONS", "HALL OF FAME", "CREDITS", "EXIT"};
constexpr const char* ResumeText = "RESUME GAME";
const char* const difficultyTexts[] = {"VERY EASY", "EASY", "NORMAL", "HARD", "SUICIDE"};
// One factor for each text above, by the same index: NORMAL, at index 2, gives 0.8.
constexpr float difficultyFactors[] = {0.4f, 0.6f, 0.8f, 1.0f, 1.4f};
constexpr int32_t NormalDifficulty = 2;

// Main menu items by their index once RESUME GAME is taken off.
enum MainItem : int32_t { ResumeGame = -1, NewGame, Options, HallOfFame, Credits, Exit };

// Options menu rows.
enum OptionsRow : int32_t { ModeRow, InvertRow, HeadlightRow, ReflectionsRow, ZephyraRow, SensitivityRow, DoneRow };

// Serves the MODE text. Formats not named here count as 16 bits.
long bitsPerPixel(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R8G8B8 ? 32 : 16;
}

// Any nonzero value counts as on, so a stored 7 becomes 0 and then 1.
void toggle(BYTE& flag) { flag = flag != 0 ? 0 : 1; }

}  // namespace

// A cursor off the list gives 1.0, the same as HARD, instead of reading past the table.
float GameApp::difficultyOf(int32_t cursor) {
    if (cursor < 0 || cursor >= static_cast<int32_t>(sizeof difficultyFactors / sizeof difficultyFactors[0]))
        return 1.0f;
    return difficultyFactors[cursor];
}

// Draws a scale with one character per step from first to last and a question mark at value. For 3
// on 0..10 the result is <===?=======>, 13 characters and the terminator. A value outside the
// range leaves the scale without a mark.
char* GameApp::sliderText(char* out, size_t size, int32_t value, int32_t first, int32_t last) {
    if (out == nullptr || size == 0) return out;
    size_t n = 0;
    auto put = [&](char c) {
        // Keeps one place free for the terminator, so a short buffer cuts the text off but still
        // ends it.
        if (n + 1 < size) out[n++] = c;
    };
    put('<');
    // The 64-bit counter lets the loop end even when last is INT32_MAX.
    for (int64_t step = first; step <= last; ++step) put(step == value ? '?' : '=');
    put('>');
    out[n] = '\0';
    return out;
}

// Moves one row and wraps at both ends: with five items, down from 4 goes to 0. The step must have
// set menuItemCount first. Zeroing stateTimer makes a held key repeat once per MenuKeyDelay, holds
// back Enter in the same step and restarts the menu's idle time.
bool GameApp::moveCursor(int32_t& cursor) {
    if (controls.down != 0 && stateTimer > MenuKeyDelay) {
        playCue(menuSelectCue);
        stateTimer = 0.0f;
        cursor += 1;
        if (cursor > menuItemCount - 1) cursor = 0;
        return true;
    }
    if (controls.up != 0 && stateTimer > MenuKeyDelay) {
        playCue(menuSelectCue);
        stateTimer = 0.0f;
        cursor -= 1;
        if (cursor < 0) cursor = menuItemCount - 1;
        return true;
    }
    return false;
}

// Rebuilds the rows, moves the cursor, then acts on Enter. During a game RESUME GAME takes row 0
// and pushes the others down by one, so the cursor is shifted before the choice and shifted back
// afterwards.
HRESULT GameApp::mainMenuStep() {
    menuItemCount = 0;
    if (gameInProgress != 0) menuItems[menuItemCount++] = ResumeText;
    for (const char* text : mainMenuTexts) menuItems[menuItemCount++] = text;

    stateTimer += elapsedTime;
    // The step goes on after this change, but the zeroed timer makes the key tests below fail.
    if (stateTimer > 20.0f) enterState(GameState::HallOfFameScreen, StateEntry::ResetTimer);

    // Escape from the menu of a running game resumes it: the cursor goes to RESUME GAME
    // and Enter counts as held for the rest of this step.
    bool enter = controls.enter != 0;
    if (controls.escape != 0 && stateTimer > KeyDelay && gameInProgress != 0) {
        menuCursor = 0;
        keyTimer = 0.0f;
        enter = true;
        stopMusic();
    }

    moveCursor(menuCursor);

    if (!enter || !(stateTimer > MenuKeyDelay)) return S_OK;
    stateTimer = 0.0f;
    playCue(menuBackCue);
    // Brings the row in line with MainItem: in a running game RESUME GAME goes from 0 to -1 and
    // OPTIONS from 2 to 1.
    if (gameInProgress != 0) menuCursor -= 1;

    HRESULT hr = S_OK;
    switch (menuCursor) {
        case ResumeGame:
            if (gameInProgress == 0) break;
            keyTimer = 0.0f;
            stopMusic();
            // The loops were stopped on leaving play. They start as in startWave, but startWave
            // itself is not called, so the wave continues with its objects, points and time left.
            setCueFrequency(engineCue, 4000);
            loopCue(engineCue);
            setCueVolume(rumbleCue, -10000);
            loopCue(rumbleCue);
            setCueVolume(marsShipEngineCue, -10000);
            loopCue(marsShipEngineCue);
            enterState(GameState::Playing, StateEntry::KeepTimer);
            break;
        case NewGame:
            hr = enterState(GameState::DifficultyMenu, StateEntry::Reenter);
            // Set after the re-entry, so the cursor stands on NORMAL whatever that first frame did
            // with it.
            menuCursor = NormalDifficulty;
            break;
        case Options:
            // Both indices are set before the re-entry because its frame already builds the option
            // texts from them.
            optionsCursor = 0;
            optionsModeIndex = static_cast<int32_t>(selectedModeIndex);
            hr = enterState(GameState::OptionsMenu, StateEntry::Reenter);
            break;
        case HallOfFame:
            enterState(GameState::HallOfFameScreen, StateEntry::KeepTimer);
            break;
        case Credits:
            enterState(GameState::CreditsScreen, StateEntry::KeepTimer);
            break;
        case Exit:
            // Makes creditsStep end the program on a key press instead of returning to this menu.
            exitAfterCredits = 1;
            enterState(GameState::CreditsScreen, StateEntry::KeepTimer);
            break;
        default: break;
    }
    // Undoes the shift when the menu was not left. The screens opened from here add the one
    // themselves when they return.
    if (gameInProgress != 0 && gameState == GameState::MainMenu) menuCursor += 1;
    return hr;
}

HRESULT GameApp::difficultyMenuStep() {
    menuItemCount = 0;
    for (const char* text : difficultyTexts) menuItems[menuItemCount++] = text;

    stateTimer += elapsedTime;
    if (controls.escape != 0 && stateTimer > KeyDelay) {
        playCue(menuBackCue);
        menuCursor = gameInProgress != 0 ? 1 : 0;  // on NEW GAME
        return enterState(GameState::MainMenu, StateEntry::Reenter);
    }

    moveCursor(menuCursor);

    if (controls.enter != 0 && stateTimer > MenuKeyDelay) {
        // A new game: its first wave, three lives, the chosen difficulty.
        keyTimer = 0.0f;
        wave = 1;
        viewMode = 1;
        lives = 3;
        // playingStep takes 0 as a cleared wave, so a 0 left over from an earlier game must not
        // remain.
        asteroidLeft = 1;

        stopMusic();
        if (menuLoop2Cue != nullptr && !cuePlaying(menuLoop2Cue)) loopCue(menuLoop2Cue);
        setCueVolume(menuLoop2Cue, 0);

        // Drops a half-typed code as well as the invulnerability mark of an earlier game.
        cheatProgress = 0;
        gameInProgress = 1;
        enterState(GameState::Briefing, StateEntry::ResetTimer);
        playCue(menuBackCue);

        // menuCursor still holds the chosen row, because a ResetTimer entry does not run the new
        // state's step. The factor is in place before the wave table is built.
        difficulty = difficultyOf(menuCursor);
        buildWaveTable();
    }
    return S_OK;
}

// Checks each index on the way to the current device and returns null if one is out of range or
// there are no modes. A count above MaxModes is refused too, so callers may index modes by
// anything below modeCount. The result points into the catalogue and must not be deleted.
const DeviceInfo* GameApp::currentDeviceInfo() const {
    if (catalog.adapterCount == 0 || catalog.currentAdapter >= catalog.adapterCount) return nullptr;
    const AdapterInfo& adapter = catalog.adapters[catalog.currentAdapter];
    if (adapter.deviceCount == 0 || adapter.currentDevice >= adapter.deviceCount) return nullptr;
    const DeviceInfo& info = adapter.devices[adapter.currentDevice];
    if (info.modeCount == 0 || info.modeCount > DeviceInfo::MaxModes) return nullptr;
    return &info;
}

DeviceInfo* GameApp::currentDeviceInfo() {
    // Repeats no checks: it calls the const version and restores the write access this non-const
    // object already has.
    return const_cast<DeviceInfo*>(static_cast<const GameApp*>(this)->currentDeviceInfo());
}

// Writes the row texts for the present settings. menuItems holds only pointers, so the composed
// texts live in members that outlast the call, while the slider may be local because it is copied
// into one.
void GameApp::buildOptionsItems() {
    // A mode index off the list (nothing set it up yet, or a catalogue that shrank) shows the
    // first mode and is the one that Left and Right start from.
    const DeviceInfo* info = currentDeviceInfo();
    ModeInfo mode;
    if (info != nullptr) {
        if (optionsModeIndex < 0 || static_cast<UINT>(optionsModeIndex) >= info->modeCount) optionsModeIndex = 0;
        mode = info->modes[optionsModeIndex];
    }
    // The braces replace the space while the cursor is here: MODE{800X600X32} against MODE
    // 800X600X32.
    std::snprintf(modeText, sizeof modeText, optionsCursor == ModeRow ? "MODE{%ldX%ldX%ld}" : "MODE %ldX%ldX%ld",
                  static_cast<long>(mode.width), static_cast<long>(mode.height), bitsPerPixel(mode.format));

    char slider[MenuTextSize];
    sliderText(slider, sizeof slider, static_cast<int32_t>(sensitivity), 0, 10);
    std::snprintf(sensitivityText, sizeof sensitivityText,
                  optionsCursor == SensitivityRow ? "SENSITIVITY{%s}" : "SENSITIVITY %s", slider);

    menuItems[ModeRow] = modeText;
    menuItems[InvertRow] = invertPitch != 0 ? ")INVERT PITCH" : "(INVERT PITCH";
    menuItems[HeadlightRow] = headlightOn != 0 ? ")HEADLIGHT" : "(HEADLIGHT";
    menuItems[ReflectionsRow] = reflectionsOn != 0 ? ")REFLECTIONS" : "(REFLECTIONS";
    menuItems[ZephyraRow] = zephyraOn != 0 ? ")ZEPHYRA" : "(ZEPHYRA";
    menuItems[SensitivityRow] = sensitivityText;
    menuItems[DoneRow] = "DONE";
    // One more than DoneRow; moveCursor wraps by this count, so a new row must raise it.
    menuItemCount = 7;
}

// The texts are built before the keys are handled, so a change shows on the next frame. Each
// action zeroes stateTimer, so one step performs at most one of moving, choosing and adjusting.
HRESULT GameApp::optionsMenuStep() {
    buildOptionsItems();

    stateTimer += elapsedTime;
    if (stateTimer > 20.0f) enterState(GameState::HallOfFameScreen, StateEntry::ResetTimer);

    moveCursor(optionsCursor);

    if (controls.escape != 0 && stateTimer > MenuKeyDelay) {
        // A mode chosen but not applied is dropped; toggled options stay.
        playCue(menuBackCue);
        if (gameInProgress != 0) menuCursor += 1;
        return enterState(GameState::MainMenu, StateEntry::Reenter);
    }

    if (controls.enter != 0 && stateTimer > MenuKeyDelay) {
        stateTimer = 0.0f;
        playCue(menuBackCue);
        switch (optionsCursor) {
            case ModeRow: {
                // Enter on the mode row applies the mode and stays in the menu; DONE applies it
                // and leaves.
                const HRESULT hr = applyDisplayMode();
                if (FAILED(hr)) return hr;
                break;
            }
            case DoneRow: {
                // The menu is left before the mode changes, so a failed change ends there.
                enterState(GameState::MainMenu, StateEntry::KeepTimer);
                if (gameInProgress != 0) menuCursor += 1;
                const HRESULT hr = applyDisplayMode();
                if (FAILED(hr)) return hr;
                return enterState(GameState::MainMenu, StateEntry::Reenter);
            }
            default: toggleOptionRow(optionsCursor); break;
        }
    }

    const bool left = controls.left != 0;
    // DONE is outside this range, so Left and Right do nothing there.
    if ((left || controls.right != 0) && stateTimer > MenuKeyDelay && optionsCursor >= ModeRow &&
        optionsCursor <= SensitivityRow) {
        stateTimer = 0.0f;
        playCue(menuBackCue);
        switch (optionsCursor) {
            case ModeRow:
                if (const DeviceInfo* info = currentDeviceInfo()) {
                    const int32_t last = static_cast<int32_t>(info->modeCount) - 1;
                    if (left) {
                        // Wraps over the list: with four modes, Left from 0 goes to 3 and Right
                        // from 3 goes to 0. An index off the list lands on the last or the first
                        // mode. Only the choice changes here; applyDisplayMode puts it into
                        // effect.
                        optionsModeIndex = optionsModeIndex <= 0 || optionsModeIndex > last ? last : optionsModeIndex - 1;
                    } else {
                        optionsModeIndex = optionsModeIndex < 0 || optionsModeIndex >= last ? 0 : optionsModeIndex + 1;
                    }
                }
                break;
            case SensitivityRow:
                // Outside 0..10 (a stored value) the first step wraps into the range.
                if (left) {
                    // From 0 this wraps round to a large unsigned value, which the next test turns
                    // into 10.
                    sensitivity -= 1;
                    if (sensitivity > 10) sensitivity = 10;
                } else {
                    sensitivity += 1;
                    if (sensitivity > 10) sensitivity = 0;
                }
                break;
            default: toggleOptionRow(optionsCursor); break;
        }
    }
    return S_OK;
}

// Shared by Enter and by Left and Right, so either direction flips an option. Rows without a
// switch fall through to default and change nothing.
void GameApp::toggleOptionRow(int32_t row) {
    switch (row) {
        case InvertRow: toggle(invertPitch); break;
        case HeadlightRow:
            toggle(headlightOn);
            // The ship has to be told at once; startWave passes the setting on again after
            // resetting the ship.
            ship->setHeadlight(headlightOn != 0);
            break;
        case ReflectionsRow: toggle(reflectionsOn); break;
        case ZephyraRow: toggle(zephyraOn); break;
        default: break;
    }
}

// Switches to the mode chosen in the options. An index off the list, the mode already in use, or a
// device that is not active and ready counts as success with nothing done, so DONE can call this
// without checking for a change.
HRESULT GameApp::applyDisplayMode() {
    DeviceInfo* info = currentDeviceInfo();
    if (info == nullptr || optionsModeIndex < 0 || static_cast<UINT>(optionsModeIndex) >= info->modeCount)
        return S_OK;
    if (static_cast<UINT>(optionsModeIndex) == selectedModeIndex || !active || !ready) return S_OK;

    // Music and the game are halted before the device is rebuilt and resume only after success.
    // The new mode is recorded first, so it is in place when recreateGraphicsDevice runs.
    stopMusic();
    pause(true);
    info->currentMode = static_cast<UINT>(optionsModeIndex);
    selectedModeIndex = static_cast<UINT>(optionsModeIndex);
    windowed = info->windowed;

    const HRESULT hr = recreateGraphicsDevice();
    // The failure travels back through the menu step to frameUpdate's caller, with the game still
    // paused.
    if (FAILED(hr)) return hr;

    pause(false);
    startMenuMusic();
    return S_OK;
}

}  // namespace zarnith
