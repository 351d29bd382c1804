// The names of the key codes, as a player writes them in a binding: DirectInput's names
// without the DIK_ prefix ("LCONTROL", "SPACE", "A", "F1", "NUMPAD0"), case ignored.
#pragma once

#include "platform/win_types.h"

namespace zarnith {

// The key code of name, or 0 when no key has that name.
BYTE keyCodeByName(const char* name);
// The name of a key code; nullptr for a code without one.
const char* keyNameOf(BYTE code);

}  // namespace zarnith
