// The one random sequence of the whole game. It is never seeded: every run starts from
// state 1, so the same inputs replay the same game.
#pragma once

#include <cstdint>

namespace zarnith {

class Random {
public:
    static constexpr uint32_t InitialState = 1;

    // One draw, 0..32767.
    static int next();
    static uint32_t state();
    // Tests and the simulator start a fresh run in the same process.
    static void reset(uint32_t state = InitialState);

private:
    static uint32_t state_;
};

// R(n): one draw taken modulo n.
inline int gameRand() { return Random::next(); }

}  // namespace zarnith
