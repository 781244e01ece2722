/*
 * Plays a two-key animation on one object and checks its pose while time runs, at time scale zero,
 * past the last key and once disabled.
 */
#include "engine/core/KeyframeAnimation.h"

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "tests/support/RuntimeFixture.h"

namespace {

class KeyframeAnimationTest : public testing_support::RuntimeFixture {};

TEST_F(KeyframeAnimationTest, FollowsTheKeysOnScaledTimeAndStopsWhenDisabled) {
    auto& rig = Create("rig");
    auto& animation = rig.AddComponent<engine::KeyframeAnimation>();
    animation.keys = {{0.0f, {0.0f, 0.0f, 0.0f}, engine::IdentityRotation()},
                      {2.0f, {10.0f, 0.0f, 0.0f}, glm::angleAxis(glm::radians(90.0f), engine::kUp)}};
    StepFrames(1);
    StepSeconds(1.0);
    // One of the two seconds between the keys gives 10 * 1/2 = 5.
    EXPECT_NEAR(rig.LocalPosition().x, 5.0f, 0.2f);

    engine::Time::SetScale(0.0f);
    StepSeconds(1.0);
    EXPECT_NEAR(rig.LocalPosition().x, 5.0f, 0.2f);
    engine::Time::SetScale(1.0f);

    StepSeconds(2.0);  // held at the last key
    EXPECT_FLOAT_EQ(rig.LocalPosition().x, 10.0f);
    EXPECT_NEAR(rig.Forward().x, 1.0f, 1e-4f);

    // A component still running would now move x on towards 20, so x staying at 10 proves the
    // disabling.
    animation.keys.push_back({4.0f, {20.0f, 0.0f, 0.0f}, engine::IdentityRotation()});
    animation.SetEnabled(false);
    StepSeconds(1.0);
    EXPECT_FLOAT_EQ(rig.LocalPosition().x, 10.0f);
}

}  // namespace
