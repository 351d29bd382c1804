/*
 * Flies and draws the player's ship. update moves it along its nose, turns it by the current rates
 * and then damps those rates; thrust, speed and rates are per-frame amounts, while dt enters only
 * through the clock and the damping. The sway of hull and eye is computed from clock and never fed
 * back into position, so it cannot accumulate. The hull is drawn either as a cube-map mirror, from
 * resources prepared by loadReflection, or as a plain textured mesh. reset clears the headlight
 * description, which setHeadlight has to fill again before update can move a working light.
 */
#include "world/player_ship.h"

#include "platform/random.h"
#include "render/glow_states.h"
#include "world/start_orientation.h"

#include <cmath>

namespace zarnith {

namespace {

// setHeadlight switches this light slot on and off and update moves it, so both must use the same
// index.
constexpr DWORD HeadlightIndex = 2;
// Vertices of the position+normal copy of the hull: two Vec3.
constexpr UINT NormalVertexStride = 24;

// Rotation must hold no translation, which would be added to the result.
Vec3 forwardOf(const Mat44& rotation) {
    const Vec3 nose{0.0f, 0.0f, 1.0f};
    Vec3 forward;
    D3DXVec3TransformCoord(&forward, &nose, &rotation);
    return forward;
}

// A turn about one of the ship's own axes: the step first, then the old orientation.
void turn(Quat& orientation, const Mat44& step, Quat& scratch) {
    D3DXQuaternionRotationMatrix(&scratch, &step);
    const Quat old = orientation;
    D3DXQuaternionMultiply(&orientation, &scratch, &old);
}

}  // namespace

// Refines the aim by repetition: flight time to the present aim, then the target's place after
// that time. With a bolt speed of 100 and a target 100 ahead receding at 50, the aim goes 150,
// 175, 187.5 towards the true 200. Only the length of boltVelocity counts, and both velocities
// must use the same unit of time.
Vec3 predictIntercept(const Vec3& shooter, const Vec3& boltVelocity, const Vec3& target, const Vec3& targetVelocity,
                      uint32_t iterations) {
    const float boltSpeed = D3DXVec3Length(&boltVelocity);
    if (iterations == 0) return target;
    Vec3 aim = target;
    for (uint32_t i = 0; i < iterations; ++i) {
        // A bolt that does not move meets nothing: aim at the target itself.
        if (boltSpeed == 0.0f) return target;
        const Vec3 toAim = aim - shooter;
        const float flightTime = D3DXVec3Length(&toAim) / boltSpeed;
        aim = target + targetVelocity * flightTime;
    }
    return aim;
}

void PlayerShip::reset() {
    position = Vec3{0.0f, 0.0f, 0.0f};
    // A new random heading for each start; the position is the world's origin.
    orientation = randomStartOrientation();
    health = 1.0f;
    thrust = 0.0f;
    yawRate = 0.0f;
    pitchRate = 0.0f;
    rollRate = 0.0f;
    speed = 0.0f;
    clock = 0.0f;
    headlight = D3DLIGHT8{};
}

// Uses the frequencies and phase of the hull's wobble at three times its amplitude, so the view
// sways slightly against the hull.
Vec3 PlayerShip::getEyePosition() const {
    return Vec3{position.x + 0.05f * sinf(1.23f * clock), position.y + 0.05f * sinf(1.55f * clock),
                position.z + 0.05f * sinf(2.19f * clock)};
}

void PlayerShip::update(float dt, bool invertPitch, float steerScale, bool headlightOn) {
    clock += dt;
    wobble = Vec3{sinf(1.23f * clock), sinf(1.55f * clock), sinf(2.19f * clock)} * 0.016666668f;

    // The nose of the frame's start carries the ship at the speed of the frame's start.
    D3DXMatrixRotationQuaternion(&rotationScratch, &orientation);
    const Vec3 forward = forwardOf(rotationScratch);
    // No dt here: speed is already the distance covered in one frame. The thrust added below is
    // felt from the next frame on.
    position = position + forward * speed;
    speed += thrust;

    // Yaw, pitch and roll are applied in turn, each about the axis as the previous one left it, so
    // changing their order changes the resulting heading. Yaw and roll rates are negated; pitch is
    // negated only when inverted.
    D3DXMatrixRotationY(&turnScratch, -(steerScale * yawRate));
    turn(orientation, turnScratch, turnQuat);
    float pitch = steerScale * pitchRate;
    if (invertPitch) pitch = -pitch;
    D3DXMatrixRotationX(&turnScratch, pitch);
    turn(orientation, turnScratch, turnQuat);
    D3DXMatrixRotationZ(&turnScratch, -(steerScale * rollRate));
    turn(orientation, turnScratch, turnQuat);

    // A badly damaged ship hardly stops spinning.
    const float turnFactor = health > 0.2f ? 1.0f - 4.5f * dt : 1.0f - 0.5f * dt;
    // With dt 0.02 a sound ship keeps 0.91 of its rates each frame, one at health 0.2 or below
    // 0.99. Thrust and speed keep 0.98 in both cases.
    rollRate *= turnFactor;
    pitchRate *= turnFactor;
    yawRate *= turnFactor;
    thrust *= 1.0f - dt;
    speed *= 1.0f - dt;

    // Only type, place and direction are renewed here; colours, range and cone stay as
    // setHeadlight left them. The position is the new one, but forward is the nose from before
    // this frame's turns.
    if (headlightOn) {
        headlight.Type = D3DLIGHT_SPOT;
        headlight.Position = position + forward;
        headlight.Direction = forward;
        if (device != nullptr) device->SetLight(HeadlightIndex, &headlight);
    }
}

void PlayerShip::setHeadlight(bool on) {
    if (!on) {
        // Switching off leaves the stored description as it was; only the device's light is
        // disabled.
        if (device != nullptr) device->LightEnable(HeadlightIndex, FALSE);
        return;
    }
    headlight = D3DLIGHT8{};
    headlight.Type = D3DLIGHT_SPOT;
    const D3DCOLORVALUE white{1.0f, 1.0f, 1.0f, 1.0f};
    headlight.Diffuse = white;
    headlight.Specular = white;
    headlight.Ambient = white;
    headlight.Range = 256.0f;
    headlight.Falloff = 7.0f;
    headlight.Attenuation0 = 0.0f;
    // With the other two terms at 0 the brightness factor is 1 / (0.01 * distance): 2 at 50 units,
    // 1 at 100, 0.5 at 200.
    headlight.Attenuation1 = 0.01f;
    headlight.Attenuation2 = 0.0f;
    // Full cone angles in radians: a tiny bright core inside an outer cone of about 40 degrees.
    headlight.Theta = 0.01f;
    headlight.Phi = 0.7f;
    D3DXMatrixRotationQuaternion(&rotationScratch, &orientation);
    const Vec3 forward = forwardOf(rotationScratch);
    headlight.Position = position + forward;
    headlight.Direction = forward;
    if (device == nullptr) return;
    device->SetLight(HeadlightIndex, &headlight);
    device->LightEnable(HeadlightIndex, TRUE);
}

bool PlayerShip::applyBlastDamage(float x, float y, float z, uint32_t divisor) {
    // No blast is divided by nothing: a divisor of 0 counts as 1.
    const float share = 1.0f / static_cast<float>(divisor == 0 ? 1u : divisor);
    const Vec3 offset = Vec3{x, y, z} - position;
    const float distance = D3DXVec3Length(&offset);
    // Half the health at the centre, falling evenly to nothing at 64 units: distance 32 with
    // divisor 1 costs 0.25. Farther out the amount is negative, and the distance test below keeps
    // it from healing the ship.
    const float amount = (64.0f - distance) * 0.015625f * share * 0.5f;
    if (distance < 64.0f) health -= amount;
    // A weak hit lowers health yet answers false: at distance 60 with divisor 1 the damage is
    // 0.03125.
    return amount > 0.05f;
}

void PlayerShip::draw(const Mat44& view, const Mat44& projection, const Mat44& flameRotation, bool reflect) {
    if (device == nullptr) return;
    // The wobble shifts only what is drawn. The flames share this translation, so they stay
    // attached to the hull.
    const Vec3 drawn = position + wobble;
    D3DXMatrixTranslation(&drawTranslation, drawn.x, drawn.y, drawn.z);
    D3DXMatrixRotationQuaternion(&drawRotation, &orientation);
    D3DXMatrixMultiply(&drawWorld, &drawRotation, &drawTranslation);
    device->SetTransform(D3DTS_WORLD, &drawWorld);

    // Without the cube map, the effect or the caller's consent, the plain hull is drawn instead.
    if (cubeTexture != nullptr && reflectionEffect.available() && reflect) {
        drawReflectiveHull(drawWorld, view, projection, drawRotation);
    } else if (mesh != nullptr) {
        // The device's current material applies.
        device->SetTexture(0, texture(0));
        mesh->DrawSubset(0);
    }

    // Set after the hull, so that these states apply to the flames and not to it.
    setGlowStates(device);

    // Each flame flickers with its own draw and vanishes at rest. The left one turns with
    // the caller's rotation, the right one with the ship's own.
    const struct {
        float x;
        const Mat44* rotation;
    } flames[2] = {{-0.35f, &flameRotation}, {0.35f, &drawRotation}};
    for (const auto& flame : flames) {
        // Between 2 and 2.475 times the speed: 0.8 to 0.99 at speed 0.4. Each flame takes one
        // gameRand value even when flareMesh is null.
        const float s = 2.0f * speed + static_cast<float>(gameRand() % 20) * 0.025f * speed;
        D3DXMatrixScaling(&flameScaling, s, s, s);
        // Applied after the scaling and before the rotation, so the flame's size does not shift
        // its mount and the mount turns with the given rotation.
        D3DXMatrixTranslation(&flameOffset, flame.x, 0.0f, -0.6f);
        D3DXMatrixMultiply(&flameWorld, &flameScaling, &flameOffset);
        D3DXMatrixMultiply(&flameWorld, &flameWorld, flame.rotation);
        D3DXMatrixMultiply(&flameWorld, &flameWorld, &drawTranslation);
        device->SetTransform(D3DTS_WORLD, &flameWorld);
        if (flareMesh != nullptr) flareMesh->draw();
    }

    // Lighting stays off; the caller restores it.
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZBIAS, 0);
}

void PlayerShip::drawReflectiveHull(const Mat44& world, const Mat44& view, const Mat44& projection,
                                    const Mat44& rotation) {
    if (device == nullptr || normalMesh == nullptr || !reflectionEffect.available()) return;
    reflectionEffect.setWorld(world);
    reflectionEffect.setView(view);
    reflectionEffect.setProjection(projection);

    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    // Each successful Get adds a reference, which the safeRelease calls below give back even when
    // only one of the two succeeded.
    if (FAILED(normalMesh->GetVertexBuffer(&vertices))) vertices = nullptr;
    if (FAILED(normalMesh->GetIndexBuffer(&indices))) indices = nullptr;
    if (vertices != nullptr && indices != nullptr) {
        device->SetStreamSource(0, vertices, NormalVertexStride);
        device->SetIndices(indices, 0);
        // The reflection vector is turned by the ship's own rotation before the cube lookup.
        device->SetTransform(D3DTS_TEXTURE0, &rotation);
        const UINT passes = reflectionEffect.begin();
        for (UINT p = 0; p < passes; ++p) {
            reflectionEffect.pass(p);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, normalMesh->GetNumVertices(), 0,
                                         normalMesh->GetNumFaces());
        }
        reflectionEffect.end();
    }
    safeRelease(vertices);
    safeRelease(indices);

    Mat44 identity;
    D3DXMatrixIdentity(&identity);
    // Resets the texture transform, so later draws do not have their coordinates turned by this
    // ship.
    device->SetTransform(D3DTS_TEXTURE0, &identity);
}

// The hull mesh must be loaded first, since the mirror copy is cloned from it. Without cube map
// support cubeTexture stays null and draw falls back to the plain hull.
void PlayerShip::loadReflection() {
    releaseReflection();
    if (device == nullptr) return;

    D3DCAPS8 caps;
    if (SUCCEEDED(device->GetDeviceCaps(&caps)) && (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) != 0) {
        if (FAILED(D3DXCreateCubeTextureFromFileA(device, "cubemap.dds", &cubeTexture))) cubeTexture = nullptr;
    }

    reflectionEffect.create(device);
    reflectionEffect.setTexture(cubeTexture);

    // The mirror pass reads positions and normals only; without that copy it has nothing to
    // draw from and stays unavailable.
    if (mesh != nullptr) {
        // Position plus normal makes the 24 bytes that NormalVertexStride states; changing this
        // format means changing both.
        if (FAILED(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL, device, &normalMesh)))
            normalMesh = nullptr;
    }
    if (normalMesh == nullptr) reflectionEffect.release();
}

void PlayerShip::releaseReflection() {
    // The effect was handed cubeTexture, so it goes before the texture does.
    reflectionEffect.release();
    safeRelease(normalMesh);
    safeRelease(cubeTexture);
}

void PlayerShip::releaseResources() {
    // Frees what the flame mesh holds but keeps the object itself, so flareMesh remains non-null.
    if (flareMesh != nullptr) flareMesh->release();
    release();
    releaseReflection();
}

}  // namespace zarnith
