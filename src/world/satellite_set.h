// The satellites that must survive a wave: eight slots, drawn unrotated.
#pragma once

#include "render/mesh_object.h"

namespace zarnith {

class SatelliteSet : public MeshObject {
public:
    static constexpr int Capacity = 8;
    // Farther than this from the player a satellite moves to the far side.
    static constexpr float LeashRadius = 256.0f;

    // Frees every slot.
    void clear();
    // Frees every slot, then places count satellites (at most 8) 64 units from the origin.
    void place(int32_t count);
    // Moves every satellite more than 256 units from the player to the far side.
    void update(const Vec3& playerPosition);
    int capacity() const { return Capacity; }
    // Every live satellite that may be on screen, unrotated.
    void draw(const Mat44& viewProj);

    Vec3 positions[Capacity];
    BYTE alive[Capacity] = {};

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    uint32_t cursor = 0;
    Mat44 translation;
};

}  // namespace zarnith
