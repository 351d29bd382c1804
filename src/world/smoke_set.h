// Smoke puffs trailing from damaged ships: 128 slots of billboards.
#pragma once

#include "platform/d3dx.h"

namespace zarnith {

struct SmokePuff {
    Vec3 position;
    Vec3 velocity;  // units per frame
    float age = 0.0f;
    float angle = 0.0f;  // turn about the viewing axis, fixed at emission
    BYTE alive = 0;
};

class SmokeSet {
public:
    static constexpr int Capacity = 128;

    SmokeSet() = default;
    virtual ~SmokeSet() = default;
    SmokeSet(const SmokeSet&) = delete;
    SmokeSet& operator=(const SmokeSet&) = delete;

    // flare.x and smoke.png.
    void loadResources();
    // A second call does nothing.
    void releaseResources();
    // Frees every slot.
    void clear();
    // A new puff at (x, y, z) drifting along the emitter's nose at its speed; dropped when
    // every slot is taken.
    void emit(float x, float y, float z, const Mat44& rotation, float speed);
    // One frame of drift and ageing; puffs older than 2 seconds are freed.
    void update(float dt);
    // Each puff in view as a quad facing along billboard, darkening with age.
    void draw(const Mat44& viewProj, const Mat44& billboard);

    IDirect3DDevice8* device = nullptr;  // borrowed
    ID3DXBuffer* materialBuffer = nullptr;
    D3DXMATERIAL* materials = nullptr;
    IDirect3DTexture8* smokeTexture = nullptr;
    ID3DXMesh* mesh = nullptr;  // the flat quad
    SmokePuff puffs[Capacity];

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    uint32_t cursor = 0;
    Mat44 rotation;
    Mat44 translation;
    Mat44 scaling;
};

}  // namespace zarnith
