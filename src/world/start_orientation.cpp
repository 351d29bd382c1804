/*
 * Draws a random quaternion from a small grid and normalises it into a start orientation.
 */
#include "world/start_orientation.h"

#include "platform/random.h"

namespace zarnith {

namespace {

float unitDraw() { return static_cast<float>(gameRand() % 3 - 1); }

}  // namespace

Quat randomStartOrientation() {
    Quat q;
    q.w = unitDraw();
    q.z = unitDraw();
    q.y = unitDraw();
    q.x = unitDraw();
    Quat orientation;
    D3DXQuaternionNormalize(&orientation, &q);
    // One of the 81 combinations is all zeros and has no length; a half turn about z replaces it.
    if (orientation.x == 0.0f && orientation.y == 0.0f && orientation.z == 0.0f && orientation.w == 0.0f)
        orientation = Quat{0.0f, 0.0f, 1.0f, 0.0f};
    return orientation;
}

}  // namespace zarnith
