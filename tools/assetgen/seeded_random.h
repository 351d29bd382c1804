// The generator's own random sequence (never the game's): a seeded SplitMix64, so every run
// of the generator produces the same bytes.
#pragma once

#include <cstdint>

namespace zarnith::assetgen {

class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : state_(seed) {}

    uint64_t nextBits();
    // Uniform in [0, 1).
    float uniform();
    // Uniform in [lo, hi).
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    // Uniform integer in [0, n); n > 0.
    uint32_t below(uint32_t n);
    // Approximately normal, mean 0, deviation 1 (sum of uniforms).
    float gaussian();

private:
    uint64_t state_;
};

}  // namespace zarnith::assetgen
