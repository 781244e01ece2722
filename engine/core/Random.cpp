#include "engine/core/Random.h"

#include "engine/core/RuntimeLocal.h"

namespace engine {
namespace {

// PCG32 (O'Neill): small, fast, and its output is fixed by the algorithm, unlike the standard distributions.
struct Pcg32 {
    std::uint64_t state = 0x853c49e6748fea9bULL;
    std::uint64_t increment = 0xda3e39cb94b95bdbULL;

    void Seed(std::uint64_t seed) {
        state = 0;
        increment = (seed << 1u) | 1u;
        Next();
        state += seed;
        Next();
    }
    std::uint32_t Next() {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ULL + increment;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rotation = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
    }
};

RuntimeLocal<Pcg32> generator;

Pcg32& Generator() { return *generator; }

}  // namespace

void Random::Seed(std::uint64_t seed) { Generator().Seed(seed); }
std::uint32_t Random::Next() { return Generator().Next(); }

int Random::Int(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely: drop the top sliver that a plain modulo would bias.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t draw;
    do {
        draw = Next();
    } while (draw >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(draw % span));
}

float Random::Float(float minInclusive, float maxInclusive) {
    // 24 random bits over 2^24 - 1 steps reach both 0 and 1 exactly.
    const float unit = static_cast<float>(Next() >> 8) / static_cast<float>((1u << 24) - 1u);
    return minInclusive + (maxInclusive - minInclusive) * unit;
}

}  // namespace engine
