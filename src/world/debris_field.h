// Sixteen pieces of space junk kept around the ship so that motion can be seen.
#pragma once

#include "render/mesh_object.h"

namespace zarnith {

class DebrisField : public MeshObject {
public:
    static constexpr int PieceCount = 16;
    // Farther than this from the centre a piece moves to the far side.
    static constexpr float RecentreRadius = 64.0f;

    // Places the pieces in the cube around the origin.
    void scatter();
    // Moves each piece that is more than 64 units from centre to the opposite side, just
    // inside that distance.
    void recentre(const Vec3& centre);
    // Each piece in view, unturned and unscaled, every subset with the first material.
    void draw(const Mat44& viewProj);

    Vec3 positions[PieceCount];

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    uint32_t cursor = 0;
    Mat44 translation;
};

}  // namespace zarnith
