// The world keeps its objects in a sphere around the player: one that drifts out of it
// re-enters on the far side, through the centre, 0.98 of its distance away (inside again, so it
// does not wrap back on the next step).
#pragma once

#include "platform/math3d.h"

namespace zarnith {

inline constexpr float FarSideShrink = 0.98f;

// Moves position to the far side of centre when it is farther than radius from it; true when it moved.
inline bool wrapToFarSide(Vec3& position, const Vec3& centre, float radius) {
    const Vec3 offset = position - centre;
    if (!(D3DXVec3Length(&offset) > radius)) return false;
    position = centre - offset * FarSideShrink;
    return true;
}

}  // namespace zarnith
