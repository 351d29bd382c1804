/*
 * Translates SDL's keyboard and mouse state into DirectInput's layout and makes the devices that
 * deliver it. One table pairs scancodes with key codes and serves both the single lookup and the
 * filling of the whole key array. The devices made by one SdlInput share its input source and one
 * pad link, through which the keyboard and mouse work from the same pad state and bindings.
 */
#include "host/sdl/sdl_input.h"

#include "host/sdl/sdl_input_device.h"

#include <SDL.h>

#include <new>

namespace zarnith {

namespace {

// The added 0x80 keeps apart keys that share a base code: the slash key is 0x35 and the keypad's
// divide key is 0xB5.
struct KeyRow {
    SDL_Scancode scancode;
    BYTE code;  // PC set-1 scan code, extended keys with 0x80 added
};

// Every key of a PC keyboard that has a set-1 code.
constexpr KeyRow keyRows[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK}, {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q}, {SDL_SCANCODE_W, DIK_W}, {SDL_SCANCODE_E, DIK_E}, {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T}, {SDL_SCANCODE_Y, DIK_Y}, {SDL_SCANCODE_U, DIK_U}, {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O}, {SDL_SCANCODE_P, DIK_P}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, DIK_RETURN}, {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A}, {SDL_SCANCODE_S, DIK_S}, {SDL_SCANCODE_D, DIK_D}, {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G}, {SDL_SCANCODE_H, DIK_H}, {SDL_SCANCODE_J, DIK_J}, {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, DIK_LSHIFT}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, DIK_Z}, {SDL_SCANCODE_X, DIK_X}, {SDL_SCANCODE_C, DIK_C}, {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B}, {SDL_SCANCODE_N, DIK_N}, {SDL_SCANCODE_M, DIK_M}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, DIK_LMENU}, {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, DIK_F1}, {SDL_SCANCODE_F2, DIK_F2}, {SDL_SCANCODE_F3, DIK_F3}, {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5}, {SDL_SCANCODE_F6, DIK_F6}, {SDL_SCANCODE_F7, DIK_F7}, {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9}, {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, DIK_F11}, {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER}, {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE}, {SDL_SCANCODE_HOME, DIK_HOME}, {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, DIK_LEFT}, {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END}, {SDL_SCANCODE_DOWN, DIK_DOWN}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
};

}  // namespace

// A linear search through the table. No row has code 0, so 0 can stand for a key that is not
// listed.
BYTE dikFromScancode(int scancode) {
    for (const KeyRow& row : keyRows)
        if (row.scancode == scancode) return row.code;
    return 0;
}

void fillKeyState(const uint8_t* state, int count, BYTE keys[256]) {
    // Cleared before the null check, so a missing state reads as no key held instead of leaving
    // the previous read's keys down.
    for (int i = 0; i < 256; ++i) keys[i] = 0;
    if (state == nullptr) return;
    // Walking the table rather than SDL's array passes over keys without a code, and the count
    // check keeps a short array from being read past its end. The high bit, 0x80, is DirectInput's
    // mark for a held key.
    for (const KeyRow& row : keyRows)
        if (row.scancode < count && state[row.scancode] != 0) keys[row.code] = 0x80;
}

// SDL_BUTTON(n) is the bit 1 << (n - 1), so a mask of 0x5 means buttons 1 and 3, left and right,
// and sets buttons[0] and buttons[1].
void fillMouseButtons(uint32_t mask, BYTE buttons[8]) {
    // SDL numbers the right button 3 and the middle 2; DirectInput has right 1, middle 2.
    constexpr int sdlButtonOf[5] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                    SDL_BUTTON_X2};
    // All eight bytes are cleared although SDL names five buttons; the last three stay 0.
    for (int i = 0; i < 8; ++i) buttons[i] = 0;
    for (int i = 0; i < 5; ++i)
        if ((mask & SDL_BUTTON(sdlButtonOf[i])) != 0) buttons[i] = 0x80;
}

SdlInput::SdlInput(std::shared_ptr<SdlInputSource> source, const PadBindings& pad, const KeyBindings& keys)
    : source_(std::move(source)), pad_(std::make_shared<SdlPadLink>()) {
    // The bindings are set on the shared link before any device exists, so every device made later
    // works with the same mapper.
    pad_->mapper.setBindings(pad, keys);
}

// Makes a new device at each call and ignores the outer object. The device holds its own shared
// references to the source and the pad link, so both stay alive even if this object goes first.
HRESULT SdlInput::CreateDevice(const GUID& device, IDirectInputDevice8** out, void*) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    // Set in both accepted branches; the remaining one returns, with *out already null, before
    // kind is used.
    SdlInputDevice::Kind kind;
    if (device == GUID_SysKeyboard) {
        kind = SdlInputDevice::Kind::Keyboard;
    } else if (device == GUID_SysMouse) {
        kind = SdlInputDevice::Kind::Mouse;
    } else {
        return E_INVALIDARG;
    }
    *out = new (std::nothrow) SdlInputDevice(kind, source_, pad_);
    // The nothrow allocation gives null instead of an exception, which turns a lack of memory into
    // a result code the caller can test.
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace zarnith
