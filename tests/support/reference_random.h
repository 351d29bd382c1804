// The game's random sequence written out again from its formula, so that the values tests
// expect never come from the code under test. Every test that predicts a draw uses this one.
#pragma once

#include <cstdint>

namespace zarnith::test {

class ReferenceRandom {
public:
    explicit ReferenceRandom(uint32_t state) : state_(state) {}

    // The next draw, 0..32767.
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }
    // The next draw modulo n, as the game takes a draw below n.
    int below(int n) { return next() % n; }
    uint32_t state() const { return state_; }

private:
    uint32_t state_;
};

}  // namespace zarnith::test
