// The start-up quality pick and the frame-time governor, fed frame times by hand: which level a machine starts at,
// how the first seconds move it, and how the resolution scale follows long and calm frames within its bounds.

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/render/QualityGovernor.h"

namespace {

using engine::GraphicsQuality;
using engine::QualityGovernor;

constexpr const char* kSoftware = "llvmpipe (LLVM 15.0.6, 256 bits)";
constexpr const char* kHardware = "Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)";
constexpr float kBudget = 1.0f / 60.0f;

// Short phases so a case runs a few hundred frames: 0.2 s settling, 0.6 s measured, decisions every 0.1 s.
constexpr QualityGovernor::Tuning kQuick{.settleSeconds = 0.2f, .measureSeconds = 0.6f, .windowSeconds = 0.1f,
                                         .firstCalmSeconds = 0.4f, .longestCalmSeconds = 3.2f, .scaleStep = 0.05f};

class QualityGovernorTest : public ::testing::Test {
protected:
    /// Feeds frames of `seconds` each for `span` seconds.
    static void Run(QualityGovernor& governor, float seconds, float span) {
        for (float t = 0.0f; t < span; t += seconds) governor.FrameTook(seconds);
    }
    engine::Runtime runtime;
};

TEST_F(QualityGovernorTest, TheRendererAndTheFirstSecondsPickTheLevel) {
    struct Case {
        const char* renderer;
        float firstFrames;  // (s) each frame of the first seconds
        int starts;
        int picked;
    } cases[] = {
        {kSoftware, kBudget * 3.0f, 0, 0},   // the lightest level, and nothing lighter to go to
        {kSoftware, kBudget * 0.3f, 0, 0},   // fast frames do not raise a software renderer
        {"softpipe", kBudget, 0, 0},
        {kHardware, kBudget * 0.9f, 1, 1},   // keeps the rate: stays
        {kHardware, kBudget * 2.0f, 1, 0},   // runs long: one down
        {kHardware, kBudget * 0.3f, 1, 2},   // plenty of room: one up
    };
    for (const Case& c : cases) {
        engine::Runtime fresh;  // the quality lives per runtime
        QualityGovernor governor(c.renderer, 60.0f, kQuick);
        EXPECT_EQ(GraphicsQuality::Level(), c.starts) << c.renderer;
        EXPECT_TRUE(GraphicsQuality::AutoResolution());
        EXPECT_TRUE(governor.Picking());
        Run(governor, c.firstFrames, 1.0f);
        EXPECT_FALSE(governor.Picking());
        EXPECT_EQ(GraphicsQuality::Level(), c.picked) << c.renderer << " at " << c.firstFrames;
        EXPECT_EQ(GraphicsQuality::PickedLevel(), c.picked);
        EXPECT_FALSE(GraphicsQuality::LevelChosen()) << "a pick is not the player's choice";
    }
}

TEST_F(QualityGovernorTest, APlayersLevelStaysThroughThePickAndTheScaleRestartsAtItsTop) {
    QualityGovernor governor(kHardware, 60.0f, kQuick);
    GraphicsQuality::SetLevel(2);
    Run(governor, kBudget * 2.0f, 1.0f);  // the pick would go down
    EXPECT_EQ(GraphicsQuality::Level(), 2);
    EXPECT_EQ(GraphicsQuality::PickedLevel(), 1);
    Run(governor, kBudget * 2.0f, 1.0f);
    EXPECT_LT(GraphicsQuality::ResolutionScale(), 1.0f) << "long frames lower the scale";
    GraphicsQuality::SetLevel(1);
    EXPECT_FLOAT_EQ(GraphicsQuality::ResolutionScale(), 1.0f) << "a new level starts at its full scale";
}

TEST_F(QualityGovernorTest, LongFramesLowerTheScaleToTheLevelsFloorAndNoFurther) {
    for (int level = 0; level < GraphicsQuality::kLevelCount; ++level) {
        engine::Runtime fresh;
        QualityGovernor governor(kHardware, 60.0f, kQuick);
        Run(governor, kBudget, 1.0f);  // picked: stays at 1
        GraphicsQuality::SetLevel(level);
        const engine::QualityLevel& settings = GraphicsQuality::Settings();
        EXPECT_FLOAT_EQ(GraphicsQuality::ResolutionScale(), settings.resolutionScale);
        Run(governor, kBudget * 1.5f, 0.3f);
        const float lowered = GraphicsQuality::ResolutionScale();
        EXPECT_LT(lowered, settings.resolutionScale) << settings.name;
        EXPECT_GE(lowered, settings.resolutionScale * 0.8f * 0.8f * 0.8f) << "at most a fifth a decision";
        Run(governor, kBudget * 10.0f, 10.0f);
        EXPECT_FLOAT_EQ(GraphicsQuality::ResolutionScale(), settings.lowestResolutionScale) << settings.name;
        EXPECT_GE(GraphicsQuality::ResolutionScale(), GraphicsQuality::kResolutionFloor);
    }
}

TEST_F(QualityGovernorTest, CalmFramesStepTheScaleBackUpAndAStepThatRunsLongWaitsTwiceAsLongNextTime) {
    QualityGovernor governor(kHardware, 60.0f, kQuick);
    Run(governor, kBudget, 1.0f);
    Run(governor, kBudget * 1.5f, 1.0f);
    const float low = GraphicsQuality::ResolutionScale();
    ASSERT_LT(low, 0.95f);
    Run(governor, kBudget * 0.35f, 0.3f);
    EXPECT_FLOAT_EQ(GraphicsQuality::ResolutionScale(), low) << "not before the calm stretch";
    Run(governor, kBudget * 0.5f, 0.2f);
    const float stepped = GraphicsQuality::ResolutionScale();
    EXPECT_NEAR(stepped, low + 0.05f, 1e-4f) << "one step after 0.4 s of calm";
    Run(governor, kBudget * 1.5f, 0.1f);  // the step ran long: back down
    const float back = GraphicsQuality::ResolutionScale();
    EXPECT_LT(back, stepped);
    Run(governor, kBudget * 0.5f, 0.65f);
    EXPECT_FLOAT_EQ(GraphicsQuality::ResolutionScale(), back) << "the next step waits 0.8 s, not 0.4";
    Run(governor, kBudget * 0.5f, 0.3f);
    EXPECT_GT(GraphicsQuality::ResolutionScale(), back);
    Run(governor, kBudget * 0.5f, 30.0f);
    EXPECT_FLOAT_EQ(GraphicsQuality::ResolutionScale(), 1.0f) << "never above the level's own scale";
}

TEST_F(QualityGovernorTest, TheBudgetIsTheDisplaysFrameAndTheAutoSwitchGoesWithTheGovernor) {
    {
        const QualityGovernor at144(kHardware, 144.0f);
        EXPECT_FLOAT_EQ(at144.FrameBudget(), 1.0f / 144.0f);
        const QualityGovernor unknown(kHardware, 0.0f);
        EXPECT_FLOAT_EQ(unknown.FrameBudget(), kBudget);
        EXPECT_TRUE(GraphicsQuality::AutoResolution());
    }
    EXPECT_FALSE(GraphicsQuality::AutoResolution());
    EXPECT_TRUE(QualityGovernor::SoftwareRenderer("Mesa swrast"));
    EXPECT_FALSE(QualityGovernor::SoftwareRenderer(kHardware));
}

}  // namespace
