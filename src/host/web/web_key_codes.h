// The browser's physical key names (KeyboardEvent.code: "KeyA", "ArrowUp" ...) as the SDL
// scancodes the desktop's keyboard device reads, so that the browser's keyboard gives the
// game the same key codes as the desktop's.
#pragma once

namespace zarnith {

// The SDL scancode of a key name, 0 for a name the game has no key for (or a null name).
int scancodeOfKeyName(const char* code);

}  // namespace zarnith
