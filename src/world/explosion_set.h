// Fireballs and shockwaves: 32 slots, a 60-frame animation and one shockwave image.
#pragma once

#include "platform/d3dx.h"

namespace zarnith {

struct Explosion {
    Vec3 position;
    float age = 0.0f;      // seconds
    int32_t sizeClass = 1;  // the fireball scale is 4 / sizeClass
    BYTE active = 0;
    BYTE shockwave = 0;
    float angle = 0.0f;  // roll about the view axis
};

class ExplosionSet {
public:
    static constexpr int Capacity = 32;
    static constexpr int FrameCount = 60;

    ExplosionSet() = default;
    virtual ~ExplosionSet() = default;
    ExplosionSet(const ExplosionSet&) = delete;
    ExplosionSet& operator=(const ExplosionSet&) = delete;

    // explosion.x, explosion1..60.jpg and shockwave.jpg; answers the status of the last
    // texture load.
    HRESULT loadResources();
    // A second call does nothing.
    void releaseResources();
    // Frees every slot.
    void clear();
    // A new explosion in the lowest free slot; a full set drops it without touching the
    // random sequence.
    void spawn(const Vec3& position, int32_t sizeClass, BYTE shockwave);
    // Ages every explosion; one older than two seconds ends.
    void update(float dt);
    // Each explosion's fireball facing the camera (billboard: the ship's rotation) and its
    // shockwave disc. Blending and depth writes are the caller's.
    void draw(const Mat44& viewProj, const Mat44& billboard);

    IDirect3DDevice8* device = nullptr;  // borrowed
    IDirect3DTexture8* frameTextures[FrameCount] = {};
    IDirect3DTexture8* shockwaveTexture = nullptr;
    ID3DXMesh* explosionMesh = nullptr;  // subset 0 the fireball, subset 1 the shockwave
    ID3DXBuffer* explosionMaterials = nullptr;  // returned with the mesh, not drawn
    Explosion explosions[Capacity];

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    uint32_t cursor = 0;
    int32_t frameIndex = 0;
    int32_t shade = 0;
    Mat44 rotation;
    Mat44 translation;
    Mat44 scaling;
};

}  // namespace zarnith
