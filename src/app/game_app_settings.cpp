/*
 * Keeps the display mode, options and hall of fame in the registry under the current user, and
 * takes in the initials of a new high score. Loading reads the values one by one, each with its
 * own default, and uses the full set of defaults only when the key cannot be opened. Saving writes
 * the same settings back under the same names, while the key bindings are only loaded here. The
 * initials step collects three letters and then places them in the table in memory, which reaches
 * the registry with the next save.
 */
#include "app/game_app.h"

#include "shell/cue_controls.h"

#include <cstdio>
#include <cstring>

namespace zarnith {

namespace {

constexpr const char* SettingsKey = "Software\\Zarnith";
constexpr DWORD DefaultWidth = 640;
constexpr DWORD DefaultHeight = 480;
constexpr DWORD DefaultFormat = D3DFMT_R5G6B5;
constexpr DWORD DefaultSensitivity = 5;
constexpr const char* DefaultInitials = "???";

// Row 0 gets 100000, row 1 gets 90000, row 5 gets 50000. The arithmetic is unsigned, so rows above
// 10 would wrap round to huge scores.
constexpr DWORD defaultScore(int row) { return 100000u - 10000u * static_cast<DWORD>(row); }

// The window is created from the stored size; keep it creatable whatever was stored.
UINT creatableSize(DWORD stored) {
    if (stored < GameApp::MinCreationSize) return GameApp::MinCreationSize;
    if (stored > GameApp::MaxCreationSize) return GameApp::MaxCreationSize;
    return stored;
}

// Keeps the low byte as it is, so a stored 2 stays 2 in memory. flagValue turns any nonzero flag
// into 1 when it is written back.
BYTE flagFrom(DWORD stored) { return static_cast<BYTE>(stored & 0xFF); }
DWORD flagValue(BYTE flag) { return flag != 0 ? 1u : 0u; }

}  // namespace

void GameApp::readRegistryDword(HKEY key, const char* name, DWORD* destination, DWORD fallback) {
    // Starts at zero so that shorter stored data leaves the remaining bytes zero. A value larger
    // than four bytes makes the query fail and gives the fallback, so the destination is written
    // in either case.
    DWORD value = 0;
    DWORD type = REG_NONE;
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS)
        *destination = value;
    else
        *destination = fallback;
}

void GameApp::readRegistryString(HKEY key, const char* name, char* buffer, DWORD size, const char* fallback) {
    // With no room there is no last byte to end the text in, and size - 1 below would wrap round.
    if (size == 0) return;
    DWORD type = REG_NONE;
    DWORD got = size;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got) == ERROR_SUCCESS) {
        // What was read is text up to its end, whatever the store held.
        if (got < size) buffer[got] = '\0';
        // Registry text may come without its closing zero. The line above ends text shorter than
        // the buffer, this one text that fills it. Longer text fails the query and takes the
        // fallback.
        buffer[size - 1] = '\0';
        return;
    }
    std::snprintf(buffer, size, "%s", fallback);
}

HRESULT GameApp::writeRegistryDword(HKEY key, const char* name, DWORD value) {
    const LONG result = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    return result == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT GameApp::writeRegistryString(HKEY key, const char* name, const char* text) {
    const DWORD length = static_cast<DWORD>(std::strlen(text));
    // The stored size of a REG_SZ value includes the closing zero, hence length + 1.
    const LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), length + 1);
    return result == ERROR_SUCCESS ? S_OK : E_FAIL;
}

void GameApp::loadDefaultSettings() {
    windowed = FALSE;
    startWindowed = 0;
    preferredMode.Width = DefaultWidth;
    preferredMode.Height = DefaultHeight;
    preferredMode.Format = static_cast<D3DFORMAT>(DefaultFormat);
    invertPitch = 1;
    headlightOn = 1;
    reflectionsOn = 1;
    zephyraOn = 1;
    sensitivity = DefaultSensitivity;
    for (int i = 0; i < HallOfFameSize; ++i) {
        std::snprintf(hallOfFame[i].initials, sizeof hallOfFame[i].initials, "%s", DefaultInitials);
        hallOfFame[i].score = defaultScore(i);
    }
}

void GameApp::loadSettings() {
    HKEY key = nullptr;
    // Opens the key or creates it. On a first run the key is new and empty, so every read below
    // takes its fallback.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        loadDefaultSettings();
        return;
    }

    DWORD value = 0;
    readRegistryDword(key, "Windowed", &value, 0);
    windowed = static_cast<BOOL>(value);
    // Remembers the start setting apart from windowed and reduced to 0 or 1.
    startWindowed = value != 0 ? 1 : 0;

    DWORD width = 0;
    DWORD height = 0;
    readRegistryDword(key, "Width", &width, DefaultWidth);
    readRegistryDword(key, "Height", &height, DefaultHeight);
    // The wanted mode keeps what was stored (the device catalogue falls back from a mode it
    // does not have); only the window's creation size is kept within what can be made.
    preferredMode.Width = width;
    preferredMode.Height = height;
    creationWidth = creatableSize(width);
    creationHeight = creatableSize(height);

    readRegistryDword(key, "Format", &value, DefaultFormat);
    preferredMode.Format = static_cast<D3DFORMAT>(value);

    readRegistryDword(key, "InvertPitchControl", &value, 1);
    invertPitch = flagFrom(value);
    readRegistryDword(key, "Headlight", &value, 1);
    headlightOn = flagFrom(value);
    readRegistryDword(key, "Reflection", &value, 1);
    reflectionsOn = flagFrom(value);
    readRegistryDword(key, "Zephyra", &value, 1);
    zephyraOn = flagFrom(value);
    readRegistryDword(key, "SteeringSensitivity", &value, DefaultSensitivity);
    sensitivity = value;

    // Each row has two values, Name0 and Score0 onwards. They fall back separately, so a row may
    // combine stored initials with a default score.
    for (int i = 0; i < HallOfFameSize; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Name%d", i);
        readRegistryString(key, name, hallOfFame[i].initials, sizeof hallOfFame[i].initials, DefaultInitials);
        std::snprintf(name, sizeof name, "Score%d", i);
        readRegistryDword(key, name, &value, defaultScore(i));
        hallOfFame[i].score = value;
    }
    keyBindings.load(key);

    RegCloseKey(key);
}

void GameApp::saveSettings() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;

    // The results of the writes are not looked at: a value that fails to be stored does not hold
    // up the ones after it.
    writeRegistryDword(key, "Windowed", windowed != 0 ? 1u : 0u);
    // The wanted mode is stored, not the limited creation size, so a size outside the window's
    // limits survives a load and save.
    writeRegistryDword(key, "Width", preferredMode.Width);
    writeRegistryDword(key, "Height", preferredMode.Height);
    writeRegistryDword(key, "Format", preferredMode.Format);
    writeRegistryDword(key, "InvertPitchControl", flagValue(invertPitch));
    writeRegistryDword(key, "SteeringSensitivity", sensitivity);
    writeRegistryDword(key, "Headlight", flagValue(headlightOn));
    writeRegistryDword(key, "Reflection", flagValue(reflectionsOn));
    writeRegistryDword(key, "Zephyra", flagValue(zephyraOn));

    for (int i = 0; i < HallOfFameSize; ++i) {
        char name[16];
        // Whatever the row holds, at most its three letters are stored.
        char initialsText[sizeof hallOfFame[i].initials];
        std::memcpy(initialsText, hallOfFame[i].initials, sizeof initialsText);
        initialsText[sizeof initialsText - 1] = '\0';
        std::snprintf(name, sizeof name, "Name%d", i);
        writeRegistryString(key, name, initialsText);
        std::snprintf(name, sizeof name, "Score%d", i);
        writeRegistryDword(key, name, hallOfFame[i].score);
    }

    RegCloseKey(key);
}

void GameApp::insertHighScore() {
    // The last row is given up without a test, so the caller must already know that the score
    // earns a place, and the table must be sorted from high to low. Against the default scores,
    // 95000 moves 90000 and everything below it down one and takes row 1. An equal score stays
    // above the new one.
    int i = HallOfFameSize - 1;
    while (i > 0 && score > hallOfFame[i - 1].score) {
        hallOfFame[i] = hallOfFame[i - 1];
        --i;
    }
    std::memcpy(hallOfFame[i].initials, initials, sizeof hallOfFame[i].initials);
    hallOfFame[i].initials[sizeof hallOfFame[i].initials - 1] = '\0';
    hallOfFame[i].score = score;
}

void GameApp::enterInitialsStep() {
    // Three letters at most, whatever the field was left at.
    if (initialsLength > 3) initialsLength = 3;

    // stateTimer serves as the key delay: an accepted key sets it to 0, so a key held down repeats
    // only after MenuKeyDelay, and a letter and a backspace cannot both count in one step.
    if (controls.letterDown != 0 && stateTimer > MenuKeyDelay && initialsLength < 3) {
        playCue(menuSelectCue);
        stateTimer = 0.0f;
        initials[initialsLength] = static_cast<char>(controls.letter & 0xFF);
        // Ends the text after every letter. The third letter puts the zero at index 3, so the
        // field needs four characters.
        initials[initialsLength + 1] = '\0';
        initialsLength += 1;
    }
    if (controls.backspace != 0 && stateTimer > MenuKeyDelay && initialsLength > 0) {
        initialsLength -= 1;
        initials[initialsLength] = '\0';
        playCue(menuSelectCue);
        stateTimer = 0.0f;
    }
    // Enter counts only with all three letters present; before that it is ignored without a sound.
    if (controls.enter != 0 && stateTimer > MenuKeyDelay && initialsLength == 3) {
        insertHighScore();
        // Done after the insertion, which still needs the letters. Resetting the length is enough
        // to start the next entry empty, because the drawing goes by the length.
        initialsLength = 0;
        playCue(menuBackCue);
        enterState(GameState::HallOfFameScreen, StateEntry::ResetTimer);
    }
}

}  // namespace zarnith
