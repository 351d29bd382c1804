/*
 * Finds a control by its SDL name with a linear search, where the index of the match is the enum
 * value. An unknown or null name leaves the output untouched.
 */
#include "host/gamepad_state.h"

#include <strings.h>

namespace zarnith {

namespace {

// The order must stay that of PadButton, and each slot needs a name, since strcasecmp cannot take
// a null pointer.
constexpr const char* buttonNames[PadButtonCount] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright",
};
// Same order as PadAxis.
constexpr const char* axisNames[PadAxisCount] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};

}  // namespace

bool padButtonByName(const char* name, PadButton* button) {
    if (name == nullptr) return false;
    for (int i = 0; i < PadButtonCount; ++i) {
        if (strcasecmp(name, buttonNames[i]) == 0) {
            *button = static_cast<PadButton>(i);
            return true;
        }
    }
    return false;
}

bool padAxisByName(const char* name, PadAxis* axis) {
    if (name == nullptr) return false;
    for (int i = 0; i < PadAxisCount; ++i) {
        if (strcasecmp(name, axisNames[i]) == 0) {
            *axis = static_cast<PadAxis>(i);
            return true;
        }
    }
    return false;
}

}  // namespace zarnith
