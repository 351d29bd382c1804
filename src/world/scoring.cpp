/*
 * Rewards accuracy: base 100 after 3 shots at difficulty 1.5 adds trunc(33 x 1.5) = 49 points.
 */
#include "world/scoring.h"

#include "platform/saturating_cast.h"

namespace zarnith {

int32_t scoreHit(uint32_t base, float difficulty, int32_t& waveScore, uint32_t& shotsSinceScore) {
    if (shotsSinceScore == 0) shotsSinceScore = 1;
    const int32_t points = truncToInt32(static_cast<float>(base / shotsSinceScore) * difficulty);
    waveScore += points;
    shotsSinceScore = 0;
    return points;
}

}  // namespace zarnith
