/*
 * Translates between key names and key codes in both directions by scanning one fixed table from
 * the front. A name that is not found gives 0, which no entry uses as its code, and a code that is
 * not found gives a null pointer. Both lookups share the table, so an entry added there works in
 * both directions.
 */
#include "platform/key_names.h"

#include "platform/input_device.h"

#include <strings.h>

namespace zarnith {

namespace {

struct KeyName {
    const char* name;
    BYTE code;
};

// Keys without a constant in platform/input_device.h, such as 2 or MINUS, are given by number. No
// name and no code occurs twice, so order does not matter; a second entry for a code would never
// be reported by keyNameOf.
constexpr KeyName keyNames[] = {
    {"ESCAPE", DIK_ESCAPE}, {"1", 0x02}, {"2", 0x03}, {"3", 0x04}, {"4", 0x05}, {"5", 0x06}, {"6", 0x07},
    {"7", 0x08}, {"8", 0x09}, {"9", 0x0A}, {"0", DIK_0}, {"MINUS", 0x0C}, {"EQUALS", 0x0D}, {"BACK", DIK_BACK},
    {"TAB", DIK_TAB}, {"Q", DIK_Q}, {"W", DIK_W}, {"E", DIK_E}, {"R", DIK_R}, {"T", DIK_T}, {"Y", DIK_Y},
    {"U", DIK_U}, {"I", DIK_I}, {"O", DIK_O}, {"P", DIK_P}, {"LBRACKET", 0x1A}, {"RBRACKET", 0x1B},
    {"RETURN", DIK_RETURN}, {"LCONTROL", DIK_LCONTROL}, {"A", DIK_A}, {"S", DIK_S}, {"D", DIK_D}, {"F", DIK_F},
    {"G", DIK_G}, {"H", DIK_H}, {"J", DIK_J}, {"K", DIK_K}, {"L", DIK_L}, {"SEMICOLON", 0x27},
    {"APOSTROPHE", 0x28}, {"GRAVE", 0x29}, {"LSHIFT", DIK_LSHIFT}, {"BACKSLASH", 0x2B}, {"Z", DIK_Z},
    {"X", DIK_X}, {"C", DIK_C}, {"V", DIK_V}, {"B", DIK_B}, {"N", DIK_N}, {"M", DIK_M}, {"COMMA", 0x33},
    {"PERIOD", 0x34}, {"SLASH", 0x35}, {"RSHIFT", DIK_RSHIFT}, {"MULTIPLY", 0x37}, {"LMENU", DIK_LMENU},
    {"SPACE", DIK_SPACE}, {"CAPITAL", 0x3A}, {"F1", DIK_F1}, {"F2", DIK_F2}, {"F3", DIK_F3}, {"F4", DIK_F4},
    {"F5", DIK_F5}, {"F6", DIK_F6}, {"F7", DIK_F7}, {"F8", DIK_F8}, {"F9", DIK_F9}, {"F10", DIK_F10},
    {"NUMLOCK", 0x45}, {"SCROLL", 0x46}, {"NUMPAD7", 0x47}, {"NUMPAD8", 0x48}, {"NUMPAD9", 0x49},
    {"SUBTRACT", 0x4A}, {"NUMPAD4", 0x4B}, {"NUMPAD5", 0x4C}, {"NUMPAD6", 0x4D}, {"ADD", 0x4E},
    {"NUMPAD1", 0x4F}, {"NUMPAD2", 0x50}, {"NUMPAD3", 0x51}, {"NUMPAD0", DIK_NUMPAD0}, {"DECIMAL", 0x53},
    {"OEM_102", 0x56}, {"F11", DIK_F11}, {"F12", DIK_F12}, {"NUMPADENTER", DIK_NUMPADENTER},
    {"RCONTROL", DIK_RCONTROL}, {"DIVIDE", 0xB5}, {"SYSRQ", 0xB7}, {"RMENU", DIK_RMENU}, {"PAUSE", DIK_PAUSE},
    {"HOME", DIK_HOME}, {"UP", DIK_UP}, {"PRIOR", 0xC9}, {"LEFT", DIK_LEFT}, {"RIGHT", DIK_RIGHT},
    {"END", DIK_END}, {"DOWN", DIK_DOWN}, {"NEXT", 0xD1}, {"INSERT", 0xD2}, {"DELETE", DIK_DELETE},
    {"LWIN", 0xDB}, {"RWIN", 0xDC}, {"APPS", 0xDD},
};

}  // namespace

// The whole name has to match: "f1" gives 0x3B, while "F" gives 0x21 and not the first F key.
BYTE keyCodeByName(const char* name) {
    if (name == nullptr) return 0;
    for (const KeyName& key : keyNames)
        if (strcasecmp(key.name, name) == 0) return key.code;
    return 0;
}

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* keyNameOf(BYTE code) {
    for (const KeyName& key : keyNames)
        if (key.code == code) return key.name;
    return nullptr;
}

}  // namespace zarnith
