// The radar disc in the top-right corner and the dots of the objects around the ship.
#pragma once

#include "platform/d3dx.h"

#include <cstddef>

namespace zarnith {

// One object the radar shows: where it is in the world, its dot image (a Radar dot kind) and
// the dot's size in world units.
struct RadarContact {
    Vec3 position;
    int kind = 0;
    float size = 0.0f;
};

class Radar {
public:
    static constexpr int DotKinds = 4;
    // The dot kinds of the contacts, drawn in this order.
    static constexpr int AsteroidDot = 0;
    static constexpr int SatelliteDot = 1;
    static constexpr int EnemyDot = 2;
    static constexpr int ContactKinds = 3;

    Radar() = default;
    virtual ~Radar() = default;
    Radar(const Radar&) = delete;
    Radar& operator=(const Radar&) = delete;

    // radar.x, radar.png, radardot0..3.png, and the disc's place for a back buffer of the
    // given size in pixels. Missing files leave their resource empty.
    void load(float width, float height);
    // A second call does nothing.
    void release();

    // The disc, under its own world matrix.
    void drawDisc();
    // The image of dot kind 0..3 (0 asteroid, 1 satellite, 2 enemy ship); other kinds bind
    // no texture.
    void selectDot(int kind);
    // One dot under whatever world transform is set.
    void drawDot();
    // A dot for each of count contacts: one pass per kind (asteroids, satellites, enemy
    // ships), each selecting its dot image even when no contact has it, the contacts of a kind
    // in list order. A dot is placed by its offset from the ship in the ship's own frame (0.24
    // pixel per unit) around the centre of a radar on a width x height back buffer, bright
    // ahead and dim behind. Contacts of other kinds are not drawn.
    void drawContacts(const RadarContact* contacts, size_t count, const Vec3& shipPosition, const Mat44& shipRotation,
                      float width, float height);

    Mat44 world;                         // the disc's world matrix
    IDirect3DDevice8* device = nullptr;  // borrowed
    ID3DXBuffer* materialBuffer = nullptr;
    D3DXMATERIAL* materials = nullptr;
    IDirect3DTexture8* discTexture = nullptr;
    IDirect3DTexture8* dotTextures[DotKinds] = {};
    ID3DXMesh* mesh = nullptr;

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    Mat44 scaling;
    Mat44 translation;
};

}  // namespace zarnith
