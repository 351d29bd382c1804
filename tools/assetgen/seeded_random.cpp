/*
 * Scrambles a stepped 64-bit counter and shapes each draw from its bits.
 */
#include "assetgen/seeded_random.h"

namespace zarnith::assetgen {

uint64_t SeededRandom::nextBits() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float SeededRandom::uniform() {
    // A float holds 24 bits exactly, so 1 is never reached.
    return static_cast<float>(nextBits() >> 40) * (1.0f / 16777216.0f);
}

uint32_t SeededRandom::below(uint32_t n) {
    return static_cast<uint32_t>((nextBits() >> 32) % n);
}

float SeededRandom::gaussian() {
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i) {
        sum += uniform();
    }
    // Six uniforms have mean 3 and variance 1/2, hence the root of 2.
    return (sum - 3.0f) * 1.41421356f;
}

}  // namespace zarnith::assetgen
