// Every laser bolt in flight, for the player (shooter 0) and the enemy ships (1 to 8).
#pragma once

#include "platform/d3dx.h"

namespace zarnith {

struct LaserBolt {
    Vec3 position;
    Vec3 velocity;  // units per second, constant for the bolt's life
    float travelled = 0.0f;
    float speed = 0.0f;  // length of velocity
    int32_t owner = 0;   // 0 the player, 1..8 enemy ship index + 1
    BYTE alive = 0;
};

class LaserBank {
public:
    static constexpr int Capacity = 256;
    static constexpr int Shooters = 16;

    LaserBank();
    virtual ~LaserBank() = default;
    LaserBank(const LaserBank&) = delete;
    LaserBank& operator=(const LaserBank&) = delete;

    // Resets the fire timers and gun sides, loads flare.x, laser.jpg and marslaser.jpg;
    // answers the status of the last texture load.
    HRESULT loadResources();
    // A second call does nothing.
    void releaseResources();
    // Frees every bolt.
    void clear();
    // Launches a bolt from the shooter's next gun unless it fired less than 0.1 s ago; a
    // full table gives up its farthest-flown bolt. Shooters outside 0..15 never fire.
    bool fire(const Vec3& position, const Mat44& rotation, float shooterSpeed, int32_t shooter);
    // Ages the fire timers, retires bolts past 384 units and moves every bolt.
    void update(float dt);
    // Each bolt in view as a flare facing along billboard, in its owner's colour.
    void draw(const Mat44& viewProj, const Mat44& billboard);

    int32_t gunSide[Shooters];           // side of each shooter's next shot, +1 or -1
    IDirect3DDevice8* device = nullptr;  // borrowed
    IDirect3DTexture8* laserTexture = nullptr;
    IDirect3DTexture8* enemyLaserTexture = nullptr;
    ID3DXMesh* flareMesh = nullptr;
    ID3DXBuffer* flareMaterials = nullptr;  // returned with flareMesh, not drawn
    float cooldown[Shooters];  // seconds since each shooter's last shot
    LaserBolt bolts[Capacity];

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    uint32_t cursor = 0;
    Mat44 translation;
    Mat44 scaling;
};

}  // namespace zarnith
