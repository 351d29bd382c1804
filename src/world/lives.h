// The loss of a life, shared by the flow and the collision pass's satellite loss.
#pragma once

#include <cstdint>

namespace zarnith {

// One life less; a count already at the lowest int32_t (only state set from outside reaches
// it) stays there instead of overflowing.
inline void loseLife(int32_t& lives) {
    if (lives > INT32_MIN) lives -= 1;
}

}  // namespace zarnith
