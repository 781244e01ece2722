#pragma once
// The seeded noise source of the synthesised sounds (PCG32): the same seed gives the same samples on every
// run, so the game sounds the same every time and tests can compare runs bit for bit.

#include <cstdint>

namespace content {

class SynthRandom {
public:
    explicit SynthRandom(std::uint64_t seed);

    std::uint32_t Next();
    /// Uniform in [0, 1).
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
    /// Uniform in [-1, 1): white noise.
    float Bipolar() { return Unit() * 2.0f - 1.0f; }
    float Range(float low, float high) { return low + (high - low) * Unit(); }
    /// An integer in [0, count); 0 when count <= 0.
    int Below(int count);
    bool Chance(float probability) { return Unit() < probability; }

private:
    std::uint64_t state = 0;
    std::uint64_t increment = 0;
};

}  // namespace content
