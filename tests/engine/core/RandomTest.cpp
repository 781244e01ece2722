/*
 * Checks that the runtime's random generator repeats its sequence for a seed and keeps to its
 * bounds, including empty ranges.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"

namespace {

TEST(RandomTest, SameSeedSameSequence) {
    engine::Runtime runtime;  // the generator is the runtime's
    engine::Random::Seed(42);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(engine::Random::Int(0, 1000));
    engine::Random::Seed(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(engine::Random::Int(0, 1000), first[i]);
}

TEST(RandomTest, IntegerUpperBoundIsExcludedAndFloatBoundsIncluded) {
    engine::Runtime runtime;  // the generator is the runtime's
    engine::Random::Seed(7);
    bool sawLow = false;
    bool sawHigh = false;
    // Int(-2, 2) can give -2, -1, 0 or 1, so 10000 draws miss an end only with negligible chance,
    // and the fixed seed makes each run repeat the same draws.
    for (int i = 0; i < 10000; ++i) {
        const int value = engine::Random::Int(-2, 2);
        ASSERT_GE(value, -2);
        ASSERT_LT(value, 2);
        sawLow |= value == -2;
        sawHigh |= value == 1;
        const float f = engine::Random::Float(0.5f, 0.75f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 0.75f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(engine::Random::Int(3, 3), 3);  // an empty range gives its lower bound
    EXPECT_EQ(engine::Random::Float(1.0f, 1.0f), 1.0f);
}

}  // namespace
