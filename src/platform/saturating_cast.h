// Float to integer conversion toward zero (trunc) that stays defined for every float: a value
// beyond the integer's range gives the nearest end of the range, NaN gives 0. The game converts
// speeds, distances and products this way; values out of range come only from state set from
// outside (a settings file, a test, an infinity).
#pragma once

#include <cstdint>

namespace zarnith {

// 2^31 and 2^32: the smallest floats whose truncation no int32_t / uint32_t holds. Every
// float below them (2147483520 and 4294967040 are the largest) converts exactly.
inline constexpr float Int32OverflowFloat = 2147483648.0f;
inline constexpr float Uint32OverflowFloat = 4294967296.0f;

inline int32_t truncToInt32(float value) {
    if (!(value == value)) return 0;
    if (value >= Int32OverflowFloat) return INT32_MAX;
    if (value <= -Int32OverflowFloat) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Negative values (whose truncation is below 0) give 0.
inline uint32_t truncToUint32(float value) {
    if (!(value > -1.0f)) return 0;
    if (value >= Uint32OverflowFloat) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

}  // namespace zarnith
