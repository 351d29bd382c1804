/*
 * Keeps a sliding window of health samples and draws it as two overlaid bars. update must run for
 * draw to have anything but zeros to show; draw reads the newest sample, the average and the blink
 * clock, and changes none of them. The device has to be set before load.
 */
#include "render/health_gauge.h"

namespace zarnith {

// The place is in pixels from the screen centre with y upwards: 640 x 480 gives (-248, 164).
void HealthGauge::load(float width, float height) {
    release();
    if (FAILED(D3DXLoadMeshFromX("ShipHealth.x", 0, device, nullptr, &materialBuffer, nullptr, &mesh))) {
        safeRelease(materialBuffer);
        safeRelease(mesh);
    }
    materials = materialBuffer != nullptr ? static_cast<D3DXMATERIAL*>(materialBuffer->GetBufferPointer()) : nullptr;

    if (FAILED(D3DXCreateTextureFromFileA(device, "shiph.png", &outlineTexture))) outlineTexture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileA(device, "health-full.png", &fullTexture))) fullTexture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileA(device, "health-lose.png", &lossTexture))) lossTexture = nullptr;

    blinkPhase = 0.0f;
    // Centred 72 pixels in from the left edge and 76 below the top edge.
    D3DXMatrixTranslation(&translation, 72.0f - width * 0.5f, height * 0.5f - 76.0f, 0.0f);
}

void HealthGauge::update(float dt, float health) {
    // Summing afresh each time avoids rounding drift. Unfilled samples count as 0, so one update
    // at health 1 gives an average of 0.02.
    float sum = 0.0f;
    for (int k = 0; k < SampleCount - 1; ++k) {
        samples[k] = samples[k + 1];
        sum += samples[k];
    }
    const float latest = health < 0.0f ? 0.0f : health;
    samples[SampleCount - 1] = latest;
    average = (sum + latest) * 0.02f;
    blinkPhase += dt;
    // Subtracting keeps the overshoot: 0.51 becomes 0.01, not 0.
    if (blinkPhase > 0.5f) blinkPhase -= 0.5f;
}

void HealthGauge::draw() {
    if (device == nullptr) return;
    const float latest = samples[SampleCount - 1];
    auto drawMesh = [this] {
        if (mesh != nullptr) mesh->DrawSubset(0);
    };
    auto place = [this](float heightFraction) {
        Mat44 world;
        D3DXMatrixScaling(&scaling, 128.0f, heightFraction * 64.0f, 1.0f);
        D3DXMatrixMultiply(&world, &scaling, &translation);
        device->SetTransform(D3DTS_WORLD, &world);
    };

    place(1.0f);
    device->SetTexture(0, outlineTexture);
    drawMesh();

    if (latest > 0.2f) {
        // Each bar shows the part of its image that its fraction of the height covers.
        const struct {
            // The average goes first and the current health over it, so after a drop from 0.8 to
            // 0.5 the loss image shows above the full one.
            float fraction;
            IDirect3DTexture8* image;
        } bars[2] = {{average, lossTexture}, {latest, fullTexture}};
        for (const auto& bar : bars) {
            place(bar.fraction);
            device->SetTexture(0, bar.image);
            D3DXMatrixIdentity(&textureMatrix);
            // Maps v to fraction * (v - 1). At 0.5, v runs from -0.5 to 0, which under wrapped
            // addressing is the lower half of the image.
            textureMatrix.m[1][1] = bar.fraction;
            textureMatrix.m[2][1] = -bar.fraction;
            device->SetTransform(D3DTS_TEXTURE0, &textureMatrix);
            drawMesh();
        }
        Mat44 identity;
        D3DXMatrixIdentity(&identity);
        device->SetTransform(D3DTS_TEXTURE0, &identity);
    } else if (latest > 0.0f && blinkPhase > 0.25f) {
        // Shown for the second quarter second of each half-second cycle; at zero health only the
        // outline remains.
        place(1.0f);
        device->SetTexture(0, lossTexture);
        drawMesh();
    }
}

void HealthGauge::release() {
    safeRelease(mesh);
    safeRelease(outlineTexture);
    safeRelease(fullTexture);
    safeRelease(lossTexture);
    safeRelease(materialBuffer);
    // This pointed into the material buffer just released.
    materials = nullptr;
}

}  // namespace zarnith
