// The browser's key names give the desktop's scancodes, so both keyboards reach the game as
// the same key codes.
#include "host/web/web_key_codes.h"

#include <gtest/gtest.h>

#include <SDL_scancode.h>

namespace zarnith {
namespace {

// SDL numbers the letters in one run from A to Z, but its digits run from 1 to 9 and then 0, on
// the main row and on the keypad alike. A plain offset from '0' would therefore fail at Digit0 and
// Numpad0, which is why both ends of these runs are sampled.
TEST(WebKeyCodes, NamesGiveTheDesktopsScancodes) {
    const struct {
        const char* code;
        int scancode;
    } cases[] = {
        {"KeyA", SDL_SCANCODE_A},
        {"KeyZ", SDL_SCANCODE_Z},
        {"KeyX", SDL_SCANCODE_X},
        {"KeyP", SDL_SCANCODE_P},
        {"Digit1", SDL_SCANCODE_1},
        {"Digit9", SDL_SCANCODE_9},
        {"Digit0", SDL_SCANCODE_0},
        {"Numpad0", SDL_SCANCODE_KP_0},
        {"Numpad1", SDL_SCANCODE_KP_1},
        {"Numpad9", SDL_SCANCODE_KP_9},
        {"F1", SDL_SCANCODE_F1},
        {"F9", SDL_SCANCODE_F9},
        {"F10", SDL_SCANCODE_F10},
        {"F12", SDL_SCANCODE_F12},
        {"Enter", SDL_SCANCODE_RETURN},
        {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
        {"Escape", SDL_SCANCODE_ESCAPE},
        {"Space", SDL_SCANCODE_SPACE},
        {"ArrowUp", SDL_SCANCODE_UP},
        {"ArrowDown", SDL_SCANCODE_DOWN},
        {"ArrowLeft", SDL_SCANCODE_LEFT},
        {"ArrowRight", SDL_SCANCODE_RIGHT},
        {"ControlLeft", SDL_SCANCODE_LCTRL},
        {"ShiftLeft", SDL_SCANCODE_LSHIFT},
        {"AltLeft", SDL_SCANCODE_LALT},
        {"ControlRight", SDL_SCANCODE_RCTRL},
        {"Pause", SDL_SCANCODE_PAUSE},
        {"Backspace", SDL_SCANCODE_BACKSPACE},
        {"Tab", SDL_SCANCODE_TAB},
    };
    // EXPECT lets the loop go on after a mismatch, and the name printed tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(scancodeOfKeyName(c.code), c.scancode) << c.code;
}

// Zero is SDL_SCANCODE_UNKNOWN. The names probe a bare prefix, a tail too long (Digit10 must not
// pass as Digit1), the wrong case, and the numbers just outside F1 to F12.
TEST(WebKeyCodes, UnknownAndMalformedNamesGiveNoKey) {
    for (const char* code : {"", "Key", "KeyAB", "Keya", "Digit", "Digit10", "F", "F0", "F13", "F1x", "Numpad",
                             "NumpadX", "Unidentified", "BrowserBack", "enter"})
        EXPECT_EQ(scancodeOfKeyName(code), 0) << code;
    // A null name is valid input, so it has to be caught before a character is read.
    EXPECT_EQ(scancodeOfKeyName(nullptr), 0);
}

}  // namespace
}  // namespace zarnith
