/*
 * Finds a key's scancode from its name without keeping any state. Names that follow a pattern
 * (letters, digits, the number pad's digits and function keys) are computed by offset from the
 * first scancode of their run; the rest are looked up in a table. A name that fits neither gives
 * 0, which callers must treat as no key.
 */
#include "host/web/web_key_codes.h"

#include <SDL_scancode.h>

#include <cstring>

namespace zarnith {

namespace {

// One browser key name and its scancode; names are compared whole and with regard to case.
struct KeyName {
    const char* code;
    int scancode;
};

// Letters and digits follow from their names; these are the others.
constexpr KeyName NamedKeys[] = {
    {"Enter", SDL_SCANCODE_RETURN},
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"Space", SDL_SCANCODE_SPACE},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Pause", SDL_SCANCODE_PAUSE},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Home", SDL_SCANCODE_HOME},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"Delete", SDL_SCANCODE_DELETE},
    {"End", SDL_SCANCODE_END},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"ContextMenu", SDL_SCANCODE_APPLICATION},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"MetaLeft", SDL_SCANCODE_LGUI},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"AltRight", SDL_SCANCODE_RALT},
    {"MetaRight", SDL_SCANCODE_RGUI},
};

// On a match, rest receives the index just after the prefix, 3 for "KeyA" and "Key". Without a
// match it is left alone.
bool startsWith(const char* text, const char* prefix, size_t* rest) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(text, prefix, length) != 0) return false;
    *rest = length;
    return true;
}

}  // namespace

// A name that has a pattern's prefix but not its ending goes on to the later tests: "NumpadEnter"
// passes the "Numpad" prefix, fails on the digit and is found in the table. Function keys are the
// exception, since F and a digit from 1 to 9 settle the result in their own branch.
int scancodeOfKeyName(const char* code) {
    if (code == nullptr || code[0] == '\0') return 0;
    size_t at = 0;
    // "KeyA" ... "KeyZ".
    if (startsWith(code, "Key", &at) && code[at] >= 'A' && code[at] <= 'Z' && code[at + 1] == '\0')
        return SDL_SCANCODE_A + (code[at] - 'A');
    // "Digit1" ... "Digit9", "Digit0": the row runs 1 to 9, then 0.
    if (startsWith(code, "Digit", &at) && code[at] >= '0' && code[at] <= '9' && code[at + 1] == '\0')
        return code[at] == '0' ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + (code[at] - '1');
    // "Numpad0" ... "Numpad9": the pad's 1 to 9, then 0.
    if (startsWith(code, "Numpad", &at) && code[at] >= '0' && code[at] <= '9' && code[at + 1] == '\0')
        return code[at] == '0' ? SDL_SCANCODE_KP_0 : SDL_SCANCODE_KP_1 + (code[at] - '1');
    // "F1" ... "F12".
    if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        // For "F5" this is the whole number. For "F12" it is 1, and the next step makes it 1 * 10
        // + 2 = 12, an offset of 11 from F1.
        int number = code[1] - '0';
        // The end is checked after the second digit, so "F123" is refused; reading the fourth
        // character is in range because the third is not the terminator.
        if (code[2] >= '0' && code[2] <= '9' && code[3] == '\0')
            number = number * 10 + (code[2] - '0');
        else if (code[2] != '\0')
            return 0;
        // Names such as "F13" or "F24" parse but are refused: SDL's codes run on from F1 to F12,
        // and F13 is not next to them.
        if (number >= 1 && number <= 12) return SDL_SCANCODE_F1 + (number - 1);
        return 0;
    }
    // The names in the table are unique, so the order of its rows does not matter.
    for (const KeyName& key : NamedKeys)
        if (std::strcmp(code, key.code) == 0) return key.scancode;
    return 0;
}

}  // namespace zarnith
