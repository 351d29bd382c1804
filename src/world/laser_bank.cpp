/*
 * Holds the bolts of all shooters in one shared table, with a fire timer and a gun side per
 * shooter. fire turns a shooter's position and rotation into a bolt, update ages the timers and
 * moves the bolts, and draw shows those in view. The timers advance only in update, so the rate of
 * fire depends on its being called with the elapsed time. device must be set before loadResources.
 */
#include "world/laser_bank.h"

namespace zarnith {

LaserBank::LaserBank() {
    for (int i = 0; i < Shooters; ++i) {
        // +1 puts the next shot on the ship's +x side, -1 on the opposite one.
        gunSide[i] = 1;
        cooldown[i] = 0.0f;
    }
}

HRESULT LaserBank::loadResources() {
    releaseResources();
    // After every device restore each shooter may fire at once, starting on the right gun.
    for (int i = 0; i < Shooters; ++i) {
        cooldown[i] = 0.0f;
        gunSide[i] = 1;
    }

    if (FAILED(D3DXLoadMeshFromX("flare.x", 0, device, nullptr, &flareMaterials, nullptr, &flareMesh))) {
        safeRelease(flareMaterials);
        safeRelease(flareMesh);
    }
    HRESULT hr = D3DXCreateTextureFromFileA(device, "laser.jpg", &laserTexture);
    if (FAILED(hr)) laserTexture = nullptr;
    hr = D3DXCreateTextureFromFileA(device, "marslaser.jpg", &enemyLaserTexture);
    if (FAILED(hr)) enemyLaserTexture = nullptr;
    return hr;
}

void LaserBank::releaseResources() {
    safeRelease(flareMesh);
    safeRelease(flareMaterials);
    safeRelease(laserTexture);
    safeRelease(enemyLaserTexture);
}

void LaserBank::clear() {
    for (LaserBolt& bolt : bolts) bolt.alive = 0;
}

bool LaserBank::fire(const Vec3& position, const Mat44& rotation, float shooterSpeed, int32_t shooter) {
    if (shooter < 0 || shooter >= Shooters) return false;
    // The timer counts up: update adds dt and a shot sets it back to 0. One just zeroed by the
    // constructor or loadResources therefore also refuses until 0.1 s has been added.
    if (cooldown[shooter] < 0.1f) return false;
    cooldown[shooter] = 0.0f;

    const Vec3 nose{0.0f, 0.0f, 1.0f};
    const Vec3 gunOffset{0.4f, 0.0f, 0.0f};
    Vec3 forward;
    Vec3 side;
    // This call adds the matrix's translation too, so rotation must carry none for forward and
    // side to stay pure directions.
    D3DXVec3TransformCoord(&forward, &nose, &rotation);
    D3DXVec3TransformCoord(&side, &gunOffset, &rotation);

    // The lowest free slot; in a full table the bolt that has flown farthest.
    for (cursor = 0; cursor < Capacity && bolts[cursor].alive != 0; ++cursor) {
    }
    if (cursor == Capacity) {
        // The comparison is strict, so among equally far bolts the lowest slot is replaced.
        uint32_t farthest = 0;
        for (cursor = 1; cursor < Capacity; ++cursor)
            if (bolts[cursor].travelled > bolts[farthest].travelled) farthest = cursor;
        cursor = farthest;
    }

    LaserBolt& bolt = bolts[cursor];
    bolt.alive = 1;
    bolt.owner = shooter;
    bolt.position = position + forward + side * static_cast<float>(gunSide[shooter]);
    // The shooter's speed carries over to the bolt: at rest it flies at 2 * 50 = 100 units per
    // second, at speed 1 at 150.
    bolt.velocity = forward * (2.0f + shooterSpeed) * 50.0f;
    bolt.speed = D3DXVec3Length(&bolt.velocity);
    bolt.travelled = 0.0f;
    // Reached only when a bolt was launched, so refused calls do not disturb the left-right
    // alternation.
    gunSide[shooter] = -gunSide[shooter];
    return true;
}

void LaserBank::update(float dt) {
    for (float& sinceShot : cooldown) sinceShot += dt;
    for (cursor = 0; cursor < Capacity; ++cursor) {
        LaserBolt& bolt = bolts[cursor];
        if (bolt.alive == 0) continue;
        // A bolt past the limit still moves this once; collisions saw it this frame.
        if (bolt.travelled > 384.0f) bolt.alive = 0;
        bolt.position = bolt.position + bolt.velocity * dt;
        // The limit was tested before this step: a bolt going from 383 to 385 stays alive until
        // the next update.
        bolt.travelled += bolt.speed * dt;
    }
}

void LaserBank::draw(const Mat44& viewProj, const Mat44& billboard) {
    if (device == nullptr) return;
    for (cursor = 0; cursor < Capacity; ++cursor) {
        const LaserBolt& bolt = bolts[cursor];
        if (bolt.alive == 0) continue;
        if (!isOnScreen(bolt.position, viewProj, 1.0f)) continue;
        device->SetTexture(0, bolt.owner == 0 ? laserTexture : enemyLaserTexture);
        D3DXMatrixTranslation(&translation, bolt.position.x, bolt.position.y, bolt.position.z);
        D3DXMatrixScaling(&scaling, 2.0f, 2.0f, 2.0f);
        Mat44 world;
        // Scale and turn about the mesh's own origin first; translating earlier would swing the
        // bolt around the world's origin.
        D3DXMatrixMultiply(&world, &scaling, &billboard);
        D3DXMatrixMultiply(&world, &world, &translation);
        device->SetTransform(D3DTS_WORLD, &world);
        if (flareMesh != nullptr) flareMesh->DrawSubset(0);
    }
}

}  // namespace zarnith
