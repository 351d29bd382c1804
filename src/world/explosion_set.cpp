/*
 * Keeps a fixed pool of timed explosions and draws each one as an animated fireball, optionally
 * with a growing, fading disc. spawn claims a slot, update adds to its age and frees it past the
 * time limit, and draw derives the animation frame, the disc's radius and its brightness from that
 * age, so no animation state is stored per slot. loadResources needs device to be set first.
 * Without the mesh nothing is drawn, while spawning and ageing go on as usual.
 */
#include "world/explosion_set.h"

#include "platform/random.h"

#include <cstdio>

namespace zarnith {

namespace {

// trunc(value) limited to 0..top; limiting before the conversion keeps any float in range.
int32_t truncateInto(float value, int32_t top) {
    // Negated so that NaN, which fails any greater-than test, also gives 0 and does not reach the
    // cast.
    if (!(value > 0.0f)) return 0;
    if (value >= static_cast<float>(top)) return top;
    return static_cast<int32_t>(value);
}

}  // namespace

HRESULT ExplosionSet::loadResources() {
    releaseResources();
    if (FAILED(D3DXLoadMeshFromX("explosion.x", 0, device, nullptr, &explosionMaterials, nullptr, &explosionMesh))) {
        safeRelease(explosionMaterials);
        safeRelease(explosionMesh);
    }

    HRESULT hr = S_OK;
    for (int i = 0; i < FrameCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "explosion%d.jpg", i + 1);
        hr = D3DXCreateTextureFromFileA(device, name, &frameTextures[i]);
        // A failed frame leaves its slot null and loading goes on; its status is overwritten by
        // the next load.
        if (FAILED(hr)) frameTextures[i] = nullptr;
    }
    hr = D3DXCreateTextureFromFileA(device, "shockwave.jpg", &shockwaveTexture);
    if (FAILED(hr)) shockwaveTexture = nullptr;
    return hr;
}

void ExplosionSet::releaseResources() {
    safeRelease(explosionMesh);
    safeRelease(explosionMaterials);
    for (IDirect3DTexture8*& frame : frameTextures) safeRelease(frame);
    safeRelease(shockwaveTexture);
}

void ExplosionSet::clear() {
    for (Explosion& explosion : explosions) explosion.active = 0;
}

void ExplosionSet::spawn(const Vec3& position, int32_t sizeClass, BYTE shockwave) {
    for (cursor = 0; cursor < Capacity; ++cursor) {
        if (explosions[cursor].active == 0) break;
    }
    if (cursor >= Capacity) return;
    Explosion& e = explosions[cursor];
    e.active = 1;
    e.shockwave = shockwave;
    e.position = position;
    e.sizeClass = sizeClass;
    e.age = 0.0f;
    // A whole number of radians below 6, fixed for the explosion's life, so the fireball does not
    // spin.
    e.angle = static_cast<float>(gameRand() % 6);
}

void ExplosionSet::update(float dt) {
    for (cursor = 0; cursor < Capacity; ++cursor) {
        Explosion& e = explosions[cursor];
        if (e.active == 0) continue;
        e.age += dt;
        if (e.age > 2.0f) e.active = 0;
    }
}

void ExplosionSet::draw(const Mat44& viewProj, const Mat44& billboard) {
    if (device == nullptr || explosionMesh == nullptr) return;
    for (cursor = 0; cursor < Capacity; ++cursor) {
        const Explosion& e = explosions[cursor];
        if (e.active == 0) continue;
        // A higher class is a smaller explosion: class 1 gives 4, class 2 gives 2.
        const float size = 4.0f / static_cast<float>(e.sizeClass);
        Mat44 world;

        if (isOnScreen(e.position, viewProj, 10.0f / static_cast<float>(e.sizeClass))) {
            // Thirty animation frames a second.
            frameIndex = truncateInto(e.age * 30.0f, FrameCount - 1);
            // At age 0.5 the index is 15; at exactly 2.0 the product is 60, which the limit holds
            // at 59, the last texture.
            device->SetTexture(0, frameTextures[frameIndex]);
            D3DXMatrixScaling(&scaling, 8.0f * size, 6.0f * size, 6.0f * size);
            D3DXMatrixRotationZ(&rotation, e.angle);
            D3DXMatrixTranslation(&translation, e.position.x, e.position.y, e.position.z);
            // Scale, roll, face the camera, then move. Rolling after the billboard turn would spin
            // the fireball about the world's z axis instead of the view axis.
            D3DXMatrixMultiply(&world, &scaling, &rotation);
            D3DXMatrixMultiply(&world, &world, &billboard);
            D3DXMatrixMultiply(&world, &world, &translation);
            device->SetTransform(D3DTS_WORLD, &world);
            explosionMesh->DrawSubset(0);
        }

        // The disc gets its own visibility test because it spreads: for class 1 at age 1 its
        // radius is 4 * 1 * 40 = 160, against 10 for the fireball's test.
        if (e.shockwave == 0) continue;
        const float radius = size * e.age * 40.0f;
        if (!isOnScreen(e.position, viewProj, radius)) continue;
        // The disc keeps the mesh's own orientation in the world.
        D3DXMatrixScaling(&scaling, radius, radius, radius);
        D3DXMatrixTranslation(&translation, e.position.x, e.position.y, e.position.z);
        D3DXMatrixMultiply(&world, &scaling, &translation);
        device->SetTransform(D3DTS_WORLD, &world);
        // Fades from white to black over two seconds: the stage modulates the texture by it.
        shade = truncateInto(255.0f - e.age * 128.0f, 255);
        // Age 1 gives shade 127; at age 2 the value is -1 and is limited to 0. One byte fills red,
        // green and blue.
        const DWORD grey = static_cast<DWORD>(shade);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, (grey << 16) | (grey << 8) | grey);
        device->SetTexture(0, shockwaveTexture);
        explosionMesh->DrawSubset(1);
        // Put back so the next slot's fireball is not tinted by this disc's grey.
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
}

}  // namespace zarnith
