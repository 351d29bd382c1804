/*
 * Keeps a cloud of drifting reference points around a moving centre: scatter sets positions once,
 * recentre wraps those left behind, and draw shows each with the inherited mesh. The member cursor
 * is shared by all three loops, so none may be called inside another.
 */
#include "world/debris_field.h"

#include "platform/random.h"
#include "world/far_side_wrap.h"

namespace zarnith {

void DebrisField::scatter() {
    for (cursor = 0; cursor < PieceCount; ++cursor) {
        Vec3& piece = positions[cursor];
        // For a non-negative draw the remainder is 0 to 63, giving whole coordinates from -32 to
        // 31.
        piece.x = static_cast<float>(gameRand() % 64 - 32);
        piece.y = static_cast<float>(gameRand() % 64 - 32);
        piece.z = static_cast<float>(gameRand() % 64 - 32);
    }
}

void DebrisField::recentre(const Vec3& centre) {
    for (cursor = 0; cursor < PieceCount; ++cursor) {
        wrapToFarSide(positions[cursor], centre, RecentreRadius);
    }
}

void DebrisField::draw(const Mat44& viewProj) {
    if (device == nullptr) return;
    for (cursor = 0; cursor < PieceCount; ++cursor) {
        const Vec3& piece = positions[cursor];
        if (!isOnScreen(piece, viewProj, 8.0f)) continue;
        D3DXMatrixTranslation(&translation, piece.x, piece.y, piece.z);
        device->SetTransform(D3DTS_WORLD, &translation);
        if (mesh == nullptr) continue;
        // Every subset takes the first material and texture.
        if (materials != nullptr) device->SetMaterial(&materials[0].MatD3D);
        device->SetTexture(0, texture(0));
        for (DWORD subset = 0; subset < materialCount; ++subset) mesh->DrawSubset(subset);
    }
}

}  // namespace zarnith
