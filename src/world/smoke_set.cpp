/*
 * Runs a fixed pool of smoke puffs: emit claims the first free slot, update drifts and ages the
 * slots and frees the old ones, and draw shows the live ones as growing, darkening quads. The
 * device has to be set before loadResources. The default destructor releases nothing, so the owner
 * must call releaseResources.
 */
#include "world/smoke_set.h"

#include "platform/random.h"

namespace zarnith {

void SmokeSet::loadResources() {
    releaseResources();
    if (FAILED(D3DXLoadMeshFromX("flare.x", 0, device, nullptr, &materialBuffer, nullptr, &mesh))) {
        safeRelease(materialBuffer);
        safeRelease(mesh);
    }
    // This points into the buffer, so it has to be nulled whenever the buffer is released.
    materials = materialBuffer != nullptr ? static_cast<D3DXMATERIAL*>(materialBuffer->GetBufferPointer()) : nullptr;
    if (FAILED(D3DXCreateTextureFromFileA(device, "smoke.png", &smokeTexture))) smokeTexture = nullptr;
}

void SmokeSet::releaseResources() {
    safeRelease(mesh);
    safeRelease(smokeTexture);
    safeRelease(materialBuffer);
    materials = nullptr;
}

void SmokeSet::clear() {
    for (SmokePuff& puff : puffs) puff.alive = 0;
}


void SmokeSet::emit(float x, float y, float z, const Mat44& rotation, float speed) {
    const Vec3 nose{0.0f, 0.0f, 1.0f};
    Vec3 forward;
    // This transform applies translation as well, so the matrix must hold none or the drift
    // direction would be skewed.
    D3DXVec3TransformCoord(&forward, &nose, &rotation);

    for (cursor = 0; cursor < Capacity && puffs[cursor].alive != 0; ++cursor) {
    }
    if (cursor == Capacity) return;

    SmokePuff& puff = puffs[cursor];
    puff.alive = 1;
    puff.age = 0.0f;
    // 31 steps of 0.2 give 0 to 6 radians, just short of a full turn.
    puff.angle = static_cast<float>(gameRand() % 31) * 0.2f;
    puff.position = Vec3{x, y, z};
    puff.velocity = forward * speed;
}

void SmokeSet::update(float dt) {
    // Free slots drift and age too; their contents are stale.
    for (cursor = 0; cursor < Capacity; ++cursor) {
        SmokePuff& puff = puffs[cursor];
        // Drift is per frame and ignores dt; age counts seconds.
        puff.position = puff.position + puff.velocity;
        puff.age += dt;
        if (puff.age > 2.0f) puff.alive = 0;
        if (puff.alive != 0) puff.velocity = puff.velocity * 0.995f;
    }
}

void SmokeSet::draw(const Mat44& viewProj, const Mat44& billboard) {
    if (device == nullptr) return;
    // The texture factor carries each puff's grey into stage 0.
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetTexture(0, smokeTexture);
    for (cursor = 0; cursor < Capacity; ++cursor) {
        const SmokePuff& puff = puffs[cursor];
        if (puff.alive == 0) continue;
        // Grows from 0.5 at birth to 4.5 at two seconds.
        const float size = 2.0f * puff.age + 0.5f;
        if (!isOnScreen(puff.position, viewProj, size)) continue;

        const float shade = 255.0f - 128.0f * puff.age;
        // Age 1 gives 127. Age 2 gives -1, clamped to 0 because converting a negative float to
        // DWORD is undefined; the negated test also catches NaN.
        const DWORD grey = !(shade > 0.0f) ? 0u : shade >= 255.0f ? 255u : static_cast<DWORD>(shade);
        // Red, green and blue all grey, alpha 0.
        device->SetRenderState(D3DRS_TEXTUREFACTOR, (grey << 16) | (grey << 8) | grey);

        D3DXMatrixScaling(&scaling, size, size, size);
        D3DXMatrixRotationZ(&rotation, puff.angle);
        D3DXMatrixTranslation(&translation, puff.position.x, puff.position.y, puff.position.z);
        Mat44 world;
        // Scale and roll come first, in the quad's own plane, then the turn to the camera;
        // translation is last so that it is not rotated.
        D3DXMatrixMultiply(&world, &scaling, &rotation);
        D3DXMatrixMultiply(&world, &world, &billboard);
        D3DXMatrixMultiply(&world, &world, &translation);
        device->SetTransform(D3DTS_WORLD, &world);
        if (mesh != nullptr) mesh->DrawSubset(0);
    }
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

}  // namespace zarnith
