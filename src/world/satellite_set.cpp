/*
 * Scatters up to eight satellites on a sphere of radius 64 about the origin, keeps them within
 * reach of the moving player, and draws the live ones in view at their bare translation.
 */
#include "world/satellite_set.h"

#include "platform/random.h"
#include "world/far_side_wrap.h"

namespace zarnith {

namespace {

// One coordinate of a placement direction: (R(256) - 128) / 128, in [-1, 0.9921875].
float drawCoordinate() { return static_cast<float>(gameRand() % 256 - 128) / 128.0f; }

}  // namespace

void SatelliteSet::clear() {
    for (BYTE& slot : alive) slot = 0;
}

void SatelliteSet::place(int32_t count) {
    clear();
    const int32_t n = count < Capacity ? count : Capacity;
    // The comparison is signed so that a negative count places nothing; against an unsigned
    // cursor, -1 would become 4294967295 and the writes would run past the arrays.
    for (cursor = 0; static_cast<int32_t>(cursor) < n; ++cursor) {
        // Separate statements fix the order of the draws: z first, x last.
        const float a = drawCoordinate();
        const float b = drawCoordinate();
        const float c = drawCoordinate();
        const Vec3 raw{c, b, a};
        Vec3 direction;
        // All three draws at 128 give no direction: that satellite sits at the origin.
        D3DXVec3Normalize(&direction, &raw);
        positions[cursor] = direction * 64.0f;
        alive[cursor] = 1;
    }
}

void SatelliteSet::update(const Vec3& playerPosition) {
    // Free slots are wrapped too; draw skips them by their alive flag.
    for (cursor = 0; cursor < Capacity; ++cursor) {
        wrapToFarSide(positions[cursor], playerPosition, LeashRadius);
    }
}

void SatelliteSet::draw(const Mat44& viewProj) {
    if (device == nullptr) return;
    for (cursor = 0; cursor < Capacity; ++cursor) {
        if (alive[cursor] == 0) continue;
        const Vec3& p = positions[cursor];
        if (!isOnScreen(p, viewProj, 10.0f)) continue;
        D3DXMatrixTranslation(&translation, p.x, p.y, p.z);
        device->SetTransform(D3DTS_WORLD, &translation);
        MeshObject::draw();
    }
}

}  // namespace zarnith
