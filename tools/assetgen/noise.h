// Seeded gradient noise (stb_perlin) and the fractal sums built from it.
#pragma once

#include "assetgen/vector3.h"

namespace zarnith::assetgen {

class Noise {
public:
    // Perlin noise, about -1..1; seed selects one of 256 permutations.
    static float perlin(const Vector3& p, int seed);
    // Sum of octaves with halving amplitude, normalised to about -1..1.
    static float fbm(const Vector3& p, int octaves, int seed, float lacunarity = 2.0f, float gain = 0.5f);
    // Ridged sum (1 - |noise|)^2 per octave, 0..1.
    static float ridged(const Vector3& p, int octaves, int seed);
};

}  // namespace zarnith::assetgen
