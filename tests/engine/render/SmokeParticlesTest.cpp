#include "engine/render/SmokeParticles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Random.h"
#include "engine/render/GraphicsQuality.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::SmokeParticles;
using engine::Vec3;

// Puffs age on drawn frames: these are drawn, on nothing.
class Smoke : public testing_support::RuntimeFixture {
protected:
    Smoke() : RuntimeFixture(engine::RuntimeOptions{.headless = false}) {}
    void SetUp() override {
        engine::GraphicsQuality::SetLevel(1);
        smoke = &Create("Effects").AddComponent<SmokeParticles>();
        StepFrames(1);
    }
    void TearDown() override { engine::GraphicsQuality::SetLevel(1); }
    /// Feeds one emitter for `frames` frames at `intensity`, moving it by `step` each frame.
    void Feed(int frames, float intensity, Vec3 from = Vec3(0.0f), Vec3 step = Vec3(0.0f), int source = 0) {
        for (int i = 0; i < frames; ++i) {
            smoke->Emit(from + step * static_cast<float>(i), intensity, Vec3(0.0f), source);
            StepFrames(1);
        }
    }
    SmokeParticles* smoke = nullptr;
};

TEST_F(Smoke, FindsTheSceneSmoke) { EXPECT_EQ(SmokeParticles::Find(), smoke); }

TEST_F(Smoke, EmitsAtItsRateScaledByIntensity) {
    // Rows: intensity and the puffs one second of feeding gives at 45 per second.
    struct Case {
        float intensity;
        int expected;
    };
    for (const Case c : {Case{1.0f, 45}, Case{0.5f, 23}, Case{2.0f, 90}, Case{5.0f, 90}}) {
        SCOPED_TRACE(c.intensity);
        smoke->Clear();
        smoke->lifetime = 100.0f;  // none die during the count
        Feed(60, c.intensity);
        EXPECT_NEAR(static_cast<int>(smoke->Particles().size()), c.expected, 2);
    }
}

TEST_F(Smoke, NothingForNoIntensityOrBadInput) {
    smoke->Emit({0, 0, 0}, 0.0f);
    smoke->Emit({0, 0, 0}, -1.0f);
    smoke->Emit({0, 0, 0}, std::nanf(""));
    smoke->Emit({std::nanf(""), 0, 0}, 1.0f);
    EXPECT_TRUE(smoke->Particles().empty());
    // A single frame of sliding still shows one puff.
    smoke->Emit({0, 0, 0}, 0.05f);
    EXPECT_EQ(smoke->Particles().size(), 1u);
}

TEST_F(Smoke, PuffsRiseSpreadAndAreGoneAfterTheirLife) {
    smoke->rise = 1.0f;
    Feed(10, 1.0f);
    ASSERT_FALSE(smoke->Particles().empty());
    float startHeight = 0.0f;
    for (const auto& p : smoke->Particles()) startHeight += p.position.y;
    startHeight /= static_cast<float>(smoke->Particles().size());
    StepFrames(30);
    float laterHeight = 0.0f;
    for (const auto& p : smoke->Particles()) laterHeight += p.position.y;
    laterHeight /= static_cast<float>(smoke->Particles().size());
    EXPECT_GT(laterHeight, startHeight + 0.1f);
    StepSeconds(smoke->lifetime * 1.3 + 0.1);
    EXPECT_TRUE(smoke->Particles().empty());
}

TEST_F(Smoke, FastEmitterFillsItsPathButAGapStartsAfresh) {
    smoke->spread = 0.0f;
    // Moving 1 m a frame: puffs lie all along the path, not in clumps at each frame's point.
    Feed(2, 2.0f, {0, 0, 0}, {0, 0, 1.0f});
    float minZ = 1e9f, maxZ = -1e9f;
    for (const auto& p : smoke->Particles()) {
        minZ = std::min(minZ, p.position.z);
        maxZ = std::max(maxZ, p.position.z);
    }
    int between = 0;
    for (const auto& p : smoke->Particles()) between += p.position.z > 0.2f && p.position.z < 0.8f;
    EXPECT_GT(between, 0);

    // After a pause the emitter does not draw a trail across to where it is now.
    smoke->Clear();
    Feed(1, 1.0f, {0, 0, 0});
    StepSeconds(1.0);
    smoke->Emit({50, 0, 0}, 1.0f);
    for (const auto& p : smoke->Particles()) EXPECT_TRUE(p.position.x < 5.0f || p.position.x > 45.0f) << p.position.x;
}

TEST_F(Smoke, QualityLevelCapsThePuffs) {
    engine::GraphicsQuality::SetLevel(0);
    smoke->lifetime = 100.0f;
    for (int source = 0; source < 4; ++source) Feed(120, 2.0f, Vec3(static_cast<float>(source), 0, 0), Vec3(0.0f), source);
    EXPECT_EQ(smoke->Particles().size(), static_cast<std::size_t>(engine::GraphicsQuality::Settings(0).maxSmokeParticles));
}

TEST_F(Smoke, DoesNotShiftTheGamesRandomSequence) {
    engine::Random::Seed(42);
    const float plain = engine::Random::Value();
    engine::Random::Seed(42);
    Feed(5, 1.0f);
    EXPECT_EQ(engine::Random::Value(), plain);
}

}  // namespace
