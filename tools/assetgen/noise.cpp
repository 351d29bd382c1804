/*
 * Builds fractal noise by summing seeded Perlin octaves and dividing by their total amplitude, so
 * the octave count changes detail, not range.
 */
#include "assetgen/noise.h"

#include <cmath>

#define STB_PERLIN_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_perlin.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zarnith::assetgen {

float Noise::perlin(const Vector3& p, int seed) {
    // Only the low eight bits count: seed 256 repeats seed 0.
    return stb_perlin_noise3_seed(p.x, p.y, p.z, 0, 0, 0, seed & 255);
}

float Noise::fbm(const Vector3& p, int octaves, int seed, float lacunarity, float gain) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float norm = 0.0f;
    Vector3 q = p;
    for (int i = 0; i < octaves; ++i) {
        sum += perlin(q, seed + i * 17) * amplitude;
        norm += amplitude;
        amplitude *= gain;
        // The shift keeps the octaves' zeros from all meeting at the origin.
        q = q * lacunarity + Vector3{5.3f, 1.7f, 9.1f};
    }
    return sum / norm;
}

float Noise::ridged(const Vector3& p, int octaves, int seed) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float norm = 0.0f;
    Vector3 q = p;
    for (int i = 0; i < octaves; ++i) {
        // Zero crossings become crests: noise 0 gives 1, and 0.5 squares down to 0.25.
        float r = 1.0f - std::fabs(perlin(q, seed + i * 31));
        sum += r * r * amplitude;
        norm += amplitude;
        amplitude *= 0.5f;
        q = q * 2.0f + Vector3{3.1f, 7.7f, 2.3f};
    }
    return sum / norm;
}

}  // namespace zarnith::assetgen
