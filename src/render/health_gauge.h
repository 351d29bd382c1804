// The ship-health gauge in the top-left corner: the current health and a lagging average.
#pragma once

#include "platform/d3dx.h"

namespace zarnith {

class HealthGauge {
public:
    static constexpr int SampleCount = 50;

    HealthGauge() = default;
    virtual ~HealthGauge() = default;
    HealthGauge(const HealthGauge&) = delete;
    HealthGauge& operator=(const HealthGauge&) = delete;

    // ShipHealth.x, shiph.png, health-full.png, health-lose.png, and the gauge's place for a
    // back buffer of the given size in pixels.
    void load(float width, float height);
    // A second call does nothing.
    void release();
    // Records this update's health (a negative health as 0), the mean of the last 50 and
    // the blink clock.
    void update(float dt, float health);
    // The outline, then the lagging and the current bar cut to their fractions of the height;
    // at 0.2 or below the loss image blinking instead of the bars.
    void draw();

    Mat44 translation;                   // the gauge's place
    IDirect3DDevice8* device = nullptr;  // borrowed
    ID3DXBuffer* materialBuffer = nullptr;
    D3DXMATERIAL* materials = nullptr;
    IDirect3DTexture8* outlineTexture = nullptr;
    IDirect3DTexture8* fullTexture = nullptr;
    IDirect3DTexture8* lossTexture = nullptr;
    ID3DXMesh* mesh = nullptr;
    float samples[SampleCount] = {};  // oldest first
    float average = 0.0f;
    float blinkPhase = 0.0f;  // seconds, 0..0.5

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    Mat44 scaling;
    Mat44 textureMatrix;
};

}  // namespace zarnith
