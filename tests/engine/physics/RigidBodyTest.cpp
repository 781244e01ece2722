// Rigid body controls: the four force modes, kinematic bodies following their objects, sleeping until touched.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PhysicsFixture.h"

using namespace engine;
using testing_support::ContactRecorder;
using testing_support::PhysicsFixture;

namespace {

// Drives bodies through their forces, velocities and settings and checks the motion against simple
// formulas. FloatingBox gives the force tests a body that nothing else acts on, and Pusher applies
// its forces from inside the fixed step. The other tests build scenes with ground, change fields
// or velocities between steps and let later steps act on them. Bodies that sleep from the start,
// follow their objects or have no valid mass are covered too.
class RigidBodyTest : public PhysicsFixture {
protected:
    testing_support::LogCapture log;

    /// A 2 kg box floating without gravity, built and ready.
    RigidBody& FloatingBox(Vec3 at = Vec3(0.0f)) {
        physics.gravity = Vec3(0.0f);
        SceneObject& box = Box("Box", at, Vec3(1.0f), 2.0f);
        RigidBody& body = *box.FindComponent<RigidBody>();
        body.angularDamping = 0.0f;
        // One step puts the body into the world, so that the caller can apply impulses and read
        // the result at once.
        StepFrames(1);
        return body;
    }
};

// Applied once, or every fixed step for one second (60 steps), to a 2 kg box.
struct ForceCase {
    ForceMode mode;
    bool everyStep;
    float expectedSpeed;  // (m/s) after the second
};

class ForceModeTest : public RigidBodyTest, public ::testing::WithParamInterface<ForceCase> {};

// Pushes with a strength of 4 along +X, once in each fixed step until its count runs out.
class Pusher : public Component {
public:
    RigidBody* body = nullptr;
    ForceMode mode = ForceMode::Force;
    int steps = 0;
    // Pushing per fixed step ties the number of pushes to simulated time; pushing per frame would
    // make it depend on the frame rate.
    void OnFixedStep() override {
        // The count goes on falling below zero after the last push, so the comparison has to be
        // "greater than", not "not equal".
        if (steps-- > 0) body->AddForce({4.0f, 0.0f, 0.0f}, mode);
    }
};

TEST_P(ForceModeTest, ChangesSpeedByTheModesRule) {
    const ForceCase c = GetParam();
    RigidBody& body = FloatingBox();
    auto& pusher = Create("Pusher").AddComponent<Pusher>();
    pusher.body = &body;
    pusher.mode = c.mode;
    // Sixty pushes of 1/60 s make one second: 4 N on 2 kg adds 2/60 m/s a step, 2 m/s in all. The
    // count keeps the starting frame from adding a push, which under Acceleration would be 0.067
    // m/s too much for the tolerance.
    pusher.steps = c.everyStep ? 60 : 1;
    StepFrames(1);  // the pusher starts
    StepSeconds(1.0);
    EXPECT_NEAR(body.LinearVelocity().x, c.expectedSpeed, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(ForceCase{ForceMode::Force, true, 2.0f},           // 4 N on 2 kg for 1 s
                      ForceCase{ForceMode::Acceleration, true, 4.0f},    // 4 m/s² for 1 s, whatever the mass
                      ForceCase{ForceMode::Impulse, false, 2.0f},        // 4 N s on 2 kg
                      ForceCase{ForceMode::VelocityChange, false, 4.0f}  // 4 m/s at once
                      ));

TEST_F(RigidBodyTest, ForceAtAPointOffTheCentreAlsoTurnsTheBody) {
    RigidBody& body = FloatingBox();
    // The impulse gives 2 / 2 = 1 m/s forward. Its moment about the centre is (0.5, 0, 0) x (0, 0,
    // 2) = (0, -1, 0), hence the negative spin about Y.
    body.AddForceAtPosition({0.0f, 0.0f, 2.0f}, {0.5f, 0.0f, 0.0f}, ForceMode::Impulse);
    EXPECT_NEAR(body.LinearVelocity().z, 1.0f, 1e-4f);
    EXPECT_LT(body.AngularVelocity().y, -0.1f) << "pushing the right side forward turns it to the left";
    const Vec3 atPoint = body.VelocityAtPoint({0.5f, 0.0f, 0.0f});
    // The spin adds to the forward speed on the side that was pushed, so that point moves faster
    // than the centre.
    EXPECT_GT(atPoint.z, body.LinearVelocity().z);
}

// Friction is each collider's own, averaged over the pair: Bullet alone would use one value per body.
TEST_F(RigidBodyTest, FrictionOfBothCollidersDecidesHowFarABoxSlides) {
    struct Case {
        float ground, box;
        bool stops;
    };
    // The mixed cases tell averaging from Bullet's default product, which would be 0 and let the
    // box slide on. At 0.5 it slows by about 4.9 m/s² and stops after 25 / 9.8 = 2.6 m.
    for (const Case c : {Case{0.0f, 0.0f, false},   // ice on ice: keeps sliding
                         Case{0.0f, 1.0f, true},    // averaged to 0.5: stops within a few metres
                         Case{1.0f, 0.0f, true}}) {
        SCOPED_TRACE(testing::Message() << "ground " << c.ground << ", box " << c.box);
        SceneObject& ground = Ground();
        ground.FindComponent<BoxCollider>()->friction = c.ground;
        SceneObject& box = Box("Box", {0.0f, 0.5f, 0.0f});
        box.FindComponent<BoxCollider>()->friction = c.box;
        StepFrames(1);
        box.FindComponent<RigidBody>()->SetLinearVelocity({5.0f, 0.0f, 0.0f});
        StepSeconds(2.0);
        if (c.stops)
            EXPECT_LT(box.Position().x, 4.0f);
        else
            EXPECT_NEAR(box.Position().x, 10.0f, 0.2f);
        // Both go before the next case, or two grounds with different friction would lie in the
        // same place.
        runtime.DestroyNow(box);
        runtime.DestroyNow(ground);
    }
}

TEST_F(RigidBodyTest, GravityAndDampingSettingsTakeEffect) {
    Ground();
    SceneObject& box = Box("Box", {0.0f, 5.0f, 0.0f});
    RigidBody& body = *box.FindComponent<RigidBody>();
    body.useGravity = false;
    StepSeconds(1.0);
    EXPECT_FLOAT_EQ(box.Position().y, 5.0f);
    // Bullet's own damping is the share of speed lost per second, where 1 would stop the body at
    // once. Here 1 is a decay rate that leaves 4 / e = 1.47 m/s after a second.
    body.linearDamping = 1.0f;
    body.SetLinearVelocity({4.0f, 0.0f, 0.0f});
    StepSeconds(1.0);
    EXPECT_NEAR(body.LinearVelocity().x, 4.0f * std::exp(-1.0f), 0.02f) << "a rate of 1 per second";
    body.useGravity = true;
    StepSeconds(3.0);
    EXPECT_NEAR(box.Position().y, 0.5f, 0.02f);
}

TEST_F(RigidBodyTest, KinematicBodyFollowsItsObjectAndPushesDynamicBodies) {
    Ground();
    SceneObject& pusher = Box("Pusher", {0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f});
    pusher.FindComponent<RigidBody>()->isKinematic = true;
    SceneObject& crate = Box("Crate", {0.0f, 0.5f, 3.0f});
    auto& heard = crate.AddComponent<ContactRecorder>();
    StepFrames(1);
    for (int i = 0; i < 90; ++i) {
        // Ninety moves of 4/60 m make 6 m. No velocity is set anywhere; the body's speed has to be
        // derived from these moves.
        pusher.SetPosition(pusher.Position() + Vec3(0.0f, 0.0f, 4.0f / 60.0f));  // 4 m/s along +Z
        StepFrames(1);
    }
    EXPECT_NEAR(pusher.Position().z, 6.0f, 1e-3f) << "nothing pushes a kinematic body back";
    EXPECT_GT(crate.Position().z, 6.4f) << "the crate was pushed ahead";
    std::vector<testing_support::HeardContact> hits;
    // The crate also touches the ground, so only its contacts with the pusher are kept.
    for (const auto& hit : heard.Of("collision-enter"))
        if (hit.other == "Pusher") hits.push_back(hit);
    ASSERT_EQ(hits.size(), 1u);
    // The crate stands still when it is hit, so its velocity minus the pusher's is 0 - 4 = -4 m/s.
    EXPECT_NEAR(hits.front().relativeVelocity.z, -4.0f, 0.1f) << "the kinematic body's speed comes from its moves";
}

// A prop put to sleep before its first step (an obstacle waiting in the air) rests until something hits it.
class SleepAtStart : public Component {
public:
    void OnFirstFrame() override { Object().FindComponent<RigidBody>()->Sleep(); }
};

TEST_F(RigidBodyTest, SleepingBodyRestsUntilAContactWakesIt) {
    Ground();
    SceneObject& sign = Box("Sign", {0.0f, 3.0f, 0.0f});
    sign.AddComponent<SleepAtStart>();
    StepSeconds(1.0);
    EXPECT_FLOAT_EQ(sign.Position().y, 3.0f);
    EXPECT_TRUE(sign.FindComponent<RigidBody>()->IsSleeping());

    SceneObject& ball = Box("Ball", {-5.0f, 3.0f, 0.0f});
    // The ball needs half a second to cover the 4 m gap; with gravity it would drop about 1.2 m on
    // the way and pass under the sign.
    ball.FindComponent<RigidBody>()->useGravity = false;
    StepFrames(1);
    ball.FindComponent<RigidBody>()->SetLinearVelocity({8.0f, 0.0f, 0.0f});
    StepSeconds(3.0);
    // The sign may have fallen asleep again on the ground by now; only sleeping while still up in
    // the air is wrong.
    EXPECT_FALSE(sign.FindComponent<RigidBody>()->IsSleeping() && sign.Position().y > 2.9f);
    EXPECT_NEAR(sign.Position().y, 0.5f, 0.05f) << "woken by the hit, it fell";
}

TEST_F(RigidBodyTest, VelocitiesSetBeforeTheBodyJoinsTheWorldAreKept) {
    physics.gravity = Vec3(0.0f);
    SceneObject& box = Box("Box", Vec3(0.0f));
    RigidBody& body = *box.FindComponent<RigidBody>();
    // There is no Bullet body yet to take the velocity, so the component has to hold it until the
    // first step builds one.
    body.SetLinearVelocity({0.0f, 0.0f, 3.0f});
    StepSeconds(1.0);
    EXPECT_NEAR(body.LinearVelocity().z, 3.0f, 1e-4f);
    // The tolerance is a little more than the 0.05 m covered in one step.
    EXPECT_NEAR(box.Position().z, 3.0f, 0.06f);
}

TEST_F(RigidBodyTest, ZeroMassIsLoggedAndSimulatedAsOneKilogram) {
    Ground();
    SceneObject& box = Box("Box", {0.0f, 2.0f, 0.0f}, Vec3(1.0f), 0.0f);
    StepSeconds(2.0);
    // Bullet treats a mass of 0 as static, which would leave the box hanging at 2 m; landing shows
    // that it is dynamic.
    EXPECT_NEAR(box.Position().y, 0.5f, 0.02f);
    EXPECT_TRUE(Log::Contains("Rigid body on Box needs a mass above 0; using 1 kg"));
}

}  // namespace
