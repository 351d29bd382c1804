// The points of a scoring hit, shared by the collision pass and the game's destroyed ships.
#pragma once

#include <cstdint>

namespace zarnith {

// Adds trunc((base div shots) x difficulty) to waveScore, where shots is shotsSinceScore or 1
// when no shot was counted (the division is an integer one, the product a float), then starts
// the count of shots again. Answers the points added.
int32_t scoreHit(uint32_t base, float difficulty, int32_t& waveScore, uint32_t& shotsSinceScore);

}  // namespace zarnith
