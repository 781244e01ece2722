#pragma once
// The game's seeded random numbers: the same seed gives the same sequence on every machine.

#include <cstdint>

namespace engine {

class Random {
public:
    static void Seed(std::uint64_t seed);
    /// An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Int(int minInclusive, int maxExclusive);
    /// A float in [minInclusive, maxInclusive], both bounds reachable.
    static float Float(float minInclusive, float maxInclusive);
    /// A float in [0, 1], both bounds included.
    static float Value() { return Float(0.0f, 1.0f); }

private:
    static std::uint32_t Next();
};

}  // namespace engine
