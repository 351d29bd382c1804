// The player's ship: the box its hull is mapped over and how its hull picture is laid out,
// shared by the model and the picture. The fuselage and wings are mapped by the way a surface
// faces: surfaces facing up or down onto a plan view of the ship (so the markings painted there
// land on the wings and spine), surfaces facing the sides onto a side view; the pods, fins,
// glass, intakes and nozzles onto plain swatches.
#pragma once

namespace zarnith::assetgen::ship {

struct Region {
    float u0, v0, u1, v1;
};

// The hull's box: x across the wings, y up, z from the tail to the nose.
inline constexpr float MinX = -1.1f, MaxX = 1.1f, MinY = -0.25f, MaxY = 0.3f, MinZ = -0.62f, MaxZ = 1.42f;

inline constexpr Region Plan{0.0f, 0.0f, 0.5f, 1.0f};      // x left to right, the nose at the top
inline constexpr Region Side{0.5f, 0.0f, 1.0f, 0.5f};      // the tail at the left, the nose at the right, y up
inline constexpr Region Metal{0.5f, 0.5f, 0.75f, 0.75f};   // gunmetal: pods, fins, ends
inline constexpr Region Glass{0.75f, 0.5f, 1.0f, 0.75f};   // the canopy
inline constexpr Region Nozzle{0.5f, 0.75f, 0.75f, 1.0f};  // the glowing nozzles
inline constexpr Region Intake{0.75f, 0.75f, 1.0f, 1.0f};  // the dark intakes

inline constexpr int PictureSize = 1024;

// Where a point of the hull lies in the plan view and the side view, in pixels of the picture.
inline constexpr float planX(float x) { return (Plan.u0 + (x - MinX) / (MaxX - MinX) * (Plan.u1 - Plan.u0)) * PictureSize; }
inline constexpr float planY(float z) { return (Plan.v0 + (MaxZ - z) / (MaxZ - MinZ) * (Plan.v1 - Plan.v0)) * PictureSize; }
inline constexpr float sideX(float z) { return (Side.u0 + (z - MinZ) / (MaxZ - MinZ) * (Side.u1 - Side.u0)) * PictureSize; }
inline constexpr float sideY(float y) { return (Side.v0 + (MaxY - y) / (MaxY - MinY) * (Side.v1 - Side.v0)) * PictureSize; }

}  // namespace zarnith::assetgen::ship
