/*
 * Advances one shared 32-bit state per draw, wrapping modulo 2^32; state 1 becomes 2745024 and
 * yields 41.
 */
#include "platform/random.h"

namespace zarnith {

uint32_t Random::state_ = Random::InitialState;

int Random::next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

uint32_t Random::state() { return state_; }

void Random::reset(uint32_t state) { state_ = state; }

}  // namespace zarnith
