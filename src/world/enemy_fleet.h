// The enemy ships of a wave: eight slots sharing one hull mesh, their flame and the target
// markers drawn on them.
#pragma once

#include "render/mesh_object.h"

#include <memory>

namespace zarnith {

class LaserBank;
class SoundCue;

// One decision of an enemy ship, recomputed for each ship in turn.
struct SteerOrders {
    BYTE yawLeft = 0;
    BYTE yawRight = 0;
    BYTE pitchUp = 0;
    BYTE pitchDown = 0;
    BYTE rollRight = 0;
    BYTE rollLeft = 0;
    BYTE accelerate = 0;
    BYTE shoot = 0;
};

struct EnemyShip {
    Vec3 position;
    Quat orientation;  // ship to world; the ship looks along its local +z
    float health = 1.0f;
    float rollRate = 0.0f;   // radians per frame; the roll applied is -rollRate
    float pitchRate = 0.0f;  // radians per frame; the pitch applied is +pitchRate
    float yawRate = 0.0f;    // radians per frame; the yaw applied is -yawRate
    float thrust = 0.0f;     // units per frame added to speed every frame
    float speed = 0.0f;      // units per frame along the nose
    BYTE alive = 0;
};

class EnemyFleet : public MeshObject {
public:
    static constexpr int Capacity = 8;
    // Ships never stray farther than this from the player.
    static constexpr float LeashRadius = 256.0f;
    // What nearestDistance answers when no ship is alive.
    static constexpr float NoShipDistance = 10000.0f;

    EnemyFleet();

    // Frees every slot and places count ships 240 units from the origin, where the player
    // starts. The table holds 8: a larger count places 8.
    void spawnWave(uint32_t count);
    // One frame of flight for every alive ship: decide, steer, fire, move, turn, damp, leash.
    // Rates and speeds are per frame; dt enters through the steering steps and the damping.
    void update(float dt, const Vec3& playerPosition, const Mat44& shipRotation, LaserBank& lasers,
                SoundCue* fireSound, float shipSpeed, float difficulty, bool playerAlive);
    // The distance from point to the nearest alive ship, NoShipDistance when there is none.
    float nearestDistance(const Vec3& point);
    // Lowers the ship's health by a blast at (x, y, z) nearer than 64 units, divided by
    // divisor; true when the damage exceeded 0.05. A slot outside the table is never hurt and
    // a divisor of 0 counts as 1.
    bool applyBlastDamage(uint32_t slot, float x, float y, float z, uint32_t divisor);
    // The kick of a shot: the ship slows by 0.01 units per frame.
    void applyRecoil(uint32_t slot);
    // Every alive ship in view, with its engine flame.
    void draw(const Mat44& viewProj);
    // In cockpit view: a marker on each distant ship and one where a player bolt would meet it.
    void drawTargetMarkers(const Mat44& viewProj, const Vec3& playerPosition, const Mat44& shipRotation,
                           float shipSpeed);
    int capacity() const { return Capacity; }
    // The flame and the two marker meshes, then the hull.
    void releaseResources();

    Mat44 flameOffset;  // where the engine flame sits behind the hull
    SteerOrders orders;
    EnemyShip ships[Capacity];
    Vec3 wobble;
    std::unique_ptr<MeshObject> flareMesh;         // "flare2.x"
    std::unique_ptr<MeshObject> targetMarkerMesh;  // "targt.x"
    std::unique_ptr<MeshObject> leadMarkerMesh;    // "targ2.x"
    float clock = 0.0f;

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    uint32_t cursor = 0;
    uint32_t subsetCursor = 0;
    Mat44 scaling;
    Mat44 translation;

    // Fills orders for ship `cursor` with its rotation R.
    void decide(const Mat44& rotation, const Vec3& playerPosition, const Mat44& shipRotation, float shipSpeed,
                float difficulty, bool playerAlive);
};

}  // namespace zarnith
