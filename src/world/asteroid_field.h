// Every asteroid of the world in a fixed table of 256 slots, with the four asteroid shapes
// and the two target-marker meshes.
#pragma once

#include "render/mesh_object.h"

namespace zarnith {

struct Asteroid {
    Vec3 position;
    Vec3 velocity;  // units per second
    Vec3 spinAxis;  // not normalised
    float spinAngle = 0.0f;  // radians, 0..2 pi
    float spinRate = 0.0f;   // radians per frame
    uint32_t sizeClass = 1;  // 1 whole, 2 and 3 fragments, 4 and 5 backdrop
    int32_t meshKind = 0;    // 0..3
    BYTE alive = 0;
};

class AsteroidField {
public:
    static constexpr int Capacity = 256;
    static constexpr int MeshKinds = 4;
    static const char* const kindMeshFiles[MeshKinds];

    AsteroidField() = default;
    virtual ~AsteroidField() = default;
    AsteroidField(const AsteroidField&) = delete;
    AsteroidField& operator=(const AsteroidField&) = delete;

    // Gives the six meshes the device and loads the four shapes, then the two markers.
    void loadMeshes();
    // The four shapes, then the target marker, then the lead marker.
    void releaseMeshes();
    // The stream of backdrop asteroids of the title demonstration.
    void spawnBackdrop();
    // Replaces the whole table with count whole asteroids on a sphere of radius 128 around the
    // origin. More than the table holds fills the table.
    void spawnWave(uint32_t count);
    // A fragment in the lowest free slot; answers the slot, or -1 when a full table drops it
    // without touching the random sequence.
    int spawnFragment(const Vec3& position, uint32_t sizeClass);
    // Tumbles and moves every asteroid and wraps those more than 256 units from centre to the
    // far side. Answers whether any asteroid is alive.
    bool update(float dt, const Vec3& centre);
    // Distance from point to the nearest asteroid, 10000 when there is none.
    float nearestDistance(const Vec3& point) const;
    int capacity() const { return Capacity; }

    // Every asteroid that may be on screen, scaled by its class and tumbled about its axis.
    void draw(const Mat44& viewProj);
    // Cockpit view: a target marker on each asteroid at least 32 units away and a lead marker
    // where a bolt fired now would meet it.
    void drawTargetMarkers(const Mat44& viewProj, const Vec3& playerPosition, const Mat44& shipRotation,
                           float shipSpeed);

    IDirect3DDevice8* device = nullptr;  // borrowed
    MeshObject targetMarkerMesh;         // "targt.x"
    MeshObject leadMarkerMesh;           // "targ2.x"
    MeshObject kindMeshes[MeshKinds];    // "asteroid1.x" .. "asteroid4.x"
    Asteroid slots[Capacity];

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    uint32_t cursor = 0;
    Mat44 translation;
    Mat44 scaling;
    Mat44 rotation;
    Vec3 markerOffset;
    float markerDistance = 0.0f;
};

}  // namespace zarnith
