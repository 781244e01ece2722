/*
 * Steps a 64-bit state linearly and scrambles the old state into each 32-bit output.
 */
#include "content/sound/SynthRandom.h"

namespace content {

// The low bit keeps the increment odd, which the generator's full period needs.
SynthRandom::SynthRandom(std::uint64_t seed) : increment((seed << 1u) | 1u) {
    Next();
    state += seed ^ 0x853C49E6748FEA9BULL;
    Next();
}

std::uint32_t SynthRandom::Next() {
    const std::uint64_t old = state;
    state = old * 6364136223846793005ULL + increment;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    // The mask avoids an undefined shift by 32 when rotation is 0.
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

int SynthRandom::Below(int count) {
    if (count <= 0) return 0;
    return static_cast<int>(Next() % static_cast<std::uint32_t>(count));
}

}  // namespace content
