// The random orientation a ship starts a wave in, shared by the player's ship and the enemies.
#pragma once

#include "platform/math3d.h"

namespace zarnith {

// Each component of a quaternion is -1, 0 or 1 (four draws of the game's generator, w first and
// x last), then normalised; the all-zero draw, which has no direction, becomes (0, 0, 1, 0).
Quat randomStartOrientation();

}  // namespace zarnith
