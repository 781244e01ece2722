// Drawn poses of rigid bodies: frames faster than the 60 Hz fixed step see a body move on every frame, blended
// between the poses of its last step, while the true pose, which gameplay reads, moves in whole steps.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "tests/support/PhysicsFixture.h"

using namespace engine;
using testing_support::PhysicsFixture;

namespace {

constexpr float kDisplayFrame = 1.0f / 144.0f;  // (s)
constexpr float kSpeed = 6.0f;                  // (m/s) along +X
constexpr float kSpin = 1.5f;                   // (rad/s) about +Y

float Yaw(Quat q) { return 2.0f * std::atan2(q.y, q.w); }

class DrawnPoseTest : public PhysicsFixture {
protected:
    /// A box floating without gravity or damping at kSpeed and kSpin, after one fixed step.
    SceneObject& MovingBox() {
        physics.gravity = Vec3(0.0f);
        SceneObject& box = Box("Box", Vec3(0.0f));
        RigidBody& body = *box.FindComponent<RigidBody>();
        body.angularDamping = 0.0f;
        body.SetLinearVelocity({kSpeed, 0.0f, 0.0f});
        body.SetAngularVelocity({0.0f, kSpin, 0.0f});
        StepFrames(1);
        return box;
    }
};

TEST_F(DrawnPoseTest, At144HzTheDrawnPoseMovesEveryFrameWhileTheTruePoseMovesInFixedSteps) {
    SceneObject& box = MovingBox();
    std::vector<float> trueX, drawnX, drawnYaw;
    for (int frame = 0; frame < 144; ++frame) {
        runtime.Step(kDisplayFrame);
        trueX.push_back(box.Position().x);
        drawnX.push_back(box.DrawnPosition().x);
        drawnYaw.push_back(Yaw(box.DrawnRotation()));
        // One step behind at most, never ahead of the simulation.
        EXPECT_GE(trueX.back() - drawnX.back(), -1e-4f) << "frame " << frame;
        EXPECT_LE(trueX.back() - drawnX.back(), kSpeed / 60.0f + 1e-4f) << "frame " << frame;
    }

    int trueRepeats = 0;
    int trueSteps = 0;
    for (std::size_t i = 1; i < trueX.size(); ++i) {
        const float trueMove = trueX[i] - trueX[i - 1];
        if (trueMove == 0.0f)
            ++trueRepeats;
        else if (std::abs(trueMove - kSpeed / 60.0f) < 1e-4f)
            ++trueSteps;
        else
            ADD_FAILURE() << "the true pose moved " << trueMove << " m in frame " << i;
        // The drawn pose covers the same ground in even strides.
        EXPECT_NEAR(drawnX[i] - drawnX[i - 1], kSpeed * kDisplayFrame, 1e-4f) << "frame " << i;
        EXPECT_NEAR(drawnYaw[i] - drawnYaw[i - 1], kSpin * kDisplayFrame, 1e-4f) << "frame " << i;
    }
    // 143 frames at 144 Hz span about 59.6 fixed steps: the rest of the frames see no step.
    EXPECT_NEAR(trueSteps, 60, 1);
    EXPECT_EQ(trueRepeats + trueSteps, 143);
}

TEST_F(DrawnPoseTest, AChildIsDrawnCarriedByItsBody) {
    SceneObject& box = MovingBox();
    SceneObject& lamp = box.CreateChild("Lamp");
    lamp.SetLocalPosition({0.0f, 0.5f, 2.0f});
    runtime.Step(kDisplayFrame);
    ASSERT_NE(box.DrawnPosition(), box.Position()) << "between steps";
    const Vec3 expected = box.DrawnPosition() + box.DrawnRotation() * Vec3(0.0f, 0.5f, 2.0f);
    EXPECT_NEAR(glm::distance(lamp.DrawnPosition(), expected), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(lamp.DrawnRotation(), box.DrawnRotation()), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(Vec3(lamp.DrawnLocalToWorld()[3]), expected), 0.0f, 1e-5f);
}

// Rows: a body moving between fixed steps, then code acts on it.
struct CodeActs {
    const char* name;
    void (*act)(SceneObject& box);
};
void PrintTo(const CodeActs& c, std::ostream* out) { *out << c.name; }

constexpr Vec3 kJumpTo{50.0f, 0.0f, 0.0f};

class DrawnPoseAfterAJump : public DrawnPoseTest, public ::testing::WithParamInterface<CodeActs> {};

TEST_P(DrawnPoseAfterAJump, ShowsAtOnceAndIsNeverBlendedAcross) {
    SceneObject& box = MovingBox();
    runtime.Step(kDisplayFrame);
    ASSERT_NE(box.DrawnPosition(), box.Position()) << "between steps";
    GetParam().act(box);
    EXPECT_EQ(box.DrawnPosition(), kJumpTo);
    EXPECT_EQ(box.DrawnLocalToWorld(), box.LocalToWorld());
    for (int frame = 0; frame < 3; ++frame) {
        runtime.Step(kDisplayFrame);  // the next step starts from where code put the box
        EXPECT_GE(box.DrawnPosition().x, kJumpTo.x) << "frame " << frame;
        EXPECT_LE(box.DrawnPosition().x, kJumpTo.x + kSpeed * kDisplayFrame * 3.0f + 1e-4f) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, DrawnPoseAfterAJump,
    ::testing::Values(
        CodeActs{"Teleport", [](SceneObject& box) { box.FindComponent<RigidBody>()->Teleport(kJumpTo, IdentityRotation()); }},
        CodeActs{"SetPosition", [](SceneObject& box) { box.SetPosition(kJumpTo); }}));

class DrawnPoseWithNothingToBlend : public DrawnPoseTest, public ::testing::WithParamInterface<CodeActs> {};

TEST_P(DrawnPoseWithNothingToBlend, IsExactlyTheTruePoseFromTheNextStepOn) {
    SceneObject& box = MovingBox();
    GetParam().act(box);
    runtime.Step(1.0f / 60.0f);
    runtime.Step(1.0f / 120.0f);  // half a step past it
    ASSERT_FLOAT_EQ(Time::FixedAlpha(), 0.5f);
    EXPECT_EQ(box.DrawnLocalToWorld(), box.LocalToWorld());
    EXPECT_EQ(box.DrawnRotation(), box.Rotation());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnPoseWithNothingToBlend,
    ::testing::Values(CodeActs{"Sleep", [](SceneObject& box) { box.FindComponent<RigidBody>()->Sleep(); }},  // at rest
                      CodeActs{"MadeKinematic",  // code moves it from now on
                               [](SceneObject& box) { box.FindComponent<RigidBody>()->isKinematic = true; }},
                      CodeActs{"Disabled", [](SceneObject& box) { box.FindComponent<RigidBody>()->SetEnabled(false); }}));

}  // namespace
