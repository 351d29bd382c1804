// The player's ship: position, orientation, turn rates, speed and health, its engine flame
// and the resources of its reflective hull.
#pragma once

#include "render/mesh_object.h"
#include "render/reflection_pass.h"

#include <memory>

namespace zarnith {

// The aim point for a bolt fired from shooter at boltVelocity to meet a target moving at
// targetVelocity (both in units per second), refined `iterations` times.
Vec3 predictIntercept(const Vec3& shooter, const Vec3& boltVelocity, const Vec3& target, const Vec3& targetVelocity,
                      uint32_t iterations);

class PlayerShip : public MeshObject {
public:
    PlayerShip() = default;

    // A fresh ship for a wave start: at the origin, a random orientation, full health.
    void reset();

    Vec3 getPosition() const { return position; }
    // The eye bobs slightly with the ship's clock.
    Vec3 getEyePosition() const;
    Quat getOrientation() const { return orientation; }
    void setPosition(float x, float y, float z) { position = Vec3{x, y, z}; }
    void setOrientation(float x, float y, float z, float w) { orientation = Quat{x, y, z, w}; }

    // One frame of flight: move along the nose, turn by the rates (scaled by steerScale),
    // damp, and carry the headlight along when it is on.
    void update(float dt, bool invertPitch, float steerScale, bool headlightOn);
    // Switches the spot light of index 2 on (with its full set of values) or off.
    void setHeadlight(bool on);
    // The kick of a shot.
    void applyRecoil() { speed -= 0.01f; }
    // Lowers health by a blast at (x, y, z) nearer than 64 units; answers whether the blow
    // was heavier than 0.05.
    bool applyBlastDamage(float x, float y, float z, uint32_t divisor);
    // The hull (mirrored when reflect is set and the reflection is available) and the two
    // engine flames.
    void draw(const Mat44& view, const Mat44& projection, const Mat44& flameRotation, bool reflect);
    // The mirrored hull; the caller has set world as the world transform.
    void drawReflectiveHull(const Mat44& world, const Mat44& view, const Mat44& projection, const Mat44& rotation);

    // The environment cube texture, the mirror pass and a position+normal copy of the hull,
    // right after the hull mesh is loaded.
    void loadReflection();
    // A second call does nothing.
    void releaseReflection();
    // The flame mesh, the hull, then the reflection resources.
    void releaseResources();

    Vec3 wobble;  // offset added to the drawn position
    Vec3 position;
    Quat orientation;  // ship to world; the ship looks along its local +z
    D3DLIGHT8 headlight;  // the spot light kept for light index 2
    ID3DXMesh* normalMesh = nullptr;
    IDirect3DCubeTexture8* cubeTexture = nullptr;
    // Available once loaded with a position+normal copy of the hull to draw from.
    ReflectionPass reflectionEffect;
    std::unique_ptr<MeshObject> flareMesh;  // "flare.x", created by the game at scene init
    float health = 1.0f;  // destroyed at 0 or less
    float rollRate = 0.0f;   // radians per frame about local z
    float pitchRate = 0.0f;  // radians per frame about local x
    float yawRate = 0.0f;    // radians per frame about local y
    float thrust = 0.0f;     // units per frame added to speed every frame
    float speed = 0.0f;      // units per frame along the nose
    float clock = 0.0f;      // seconds accumulated by the update

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    Mat44 rotationScratch;  // working storage of update
    Mat44 turnScratch;
    Quat turnQuat;
    Mat44 drawTranslation;  // working storage of draw
    Mat44 drawRotation;
    Mat44 drawWorld;
    Mat44 flameScaling;
    Mat44 flameOffset;
    Mat44 flameWorld;
};

}  // namespace zarnith
