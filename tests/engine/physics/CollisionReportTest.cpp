// Collision enter and exit reports: one per pair of colliders, to both sides, with the normal pointing towards the
// listener's side and the approach speed measured before the solver stopped it.

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"
#include "tests/support/PhysicsFixture.h"

using namespace engine;
using testing_support::ContactRecorder;
using testing_support::PhysicsFixture;

namespace {

class CollisionReportTest : public PhysicsFixture {
protected:
    testing_support::LogCapture log;
};

TEST_F(CollisionReportTest, HeadOnHitIntoAWallReportsOneEnterPerSideThenAnExit) {
    // Without gravity the box keeps the straight path and the speed it is given, so the numbers
    // below depend on the impact alone.
    physics.gravity = Vec3(0.0f);
    SceneObject& wall = StaticBox("Wall", {0.0f, 0.0f, 10.0f}, {10.0f, 4.0f, 1.0f});
    SceneObject& box = Box("Box", {0.0f, 0.0f, 0.0f});
    auto& boxHeard = box.AddComponent<ContactRecorder>();
    auto& wallHeard = wall.AddComponent<ContactRecorder>();
    StepFrames(1);
    RigidBody& body = *box.FindComponent<RigidBody>();
    body.SetLinearVelocity({0.0f, 0.0f, 12.0f});
    // At 12 units per second the 10 units to the wall's centre would take about 0.83 seconds, so
    // 1.5 seconds leaves time for the hit and for the box to settle.
    StepSeconds(1.5);

    // Exactly one report is required before front() is called, since front() on an empty list is
    // undefined. The count also shows that lasting contact does not raise further enters.
    ASSERT_EQ(boxHeard.Count("collision-enter"), 1u);
    ASSERT_EQ(wallHeard.Count("collision-enter"), 1u);
    const auto hit = boxHeard.Of("collision-enter").front();
    EXPECT_EQ(hit.other, "Wall");
    EXPECT_EQ(hit.self, "Box");
    // The velocity is the listener's own minus the other side's: 12 - 0 = 12 for the box, and 0 -
    // 12 = -12 for the wall further down.
    EXPECT_NEAR(hit.relativeVelocity.z, 12.0f, 0.05f) << "the speed before the impact";
    EXPECT_NEAR(glm::length(hit.relativeVelocity), 12.0f, 0.05f);
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_NEAR(hit.contacts.front().normal.z, -1.0f, 1e-3f) << "from the wall towards the box";
    EXPECT_NEAR(hit.contacts.front().point.z, 9.6f, 0.11f) << "at the wall's face, give or take one step's push";
    // Separation must not decrease along the list, and a smaller value means deeper overlap.
    // Starting at 1 lets each contact be compared with the one before it; with a single contact
    // the loop does nothing.
    for (std::size_t i = 1; i < hit.contacts.size(); ++i)
        EXPECT_LE(hit.contacts[i - 1].separation, hit.contacts[i].separation) << "deepest first";

    const auto seen = wallHeard.Of("collision-enter").front();
    EXPECT_EQ(seen.other, "Box");
    EXPECT_NEAR(seen.relativeVelocity.z, -12.0f, 0.05f);
    EXPECT_NEAR(seen.contacts.front().normal.z, 1.0f, 1e-3f) << "from the box towards the wall";
    // By now the box has almost stopped, so the 12 in the report cannot be a velocity read after
    // the solver had run.
    EXPECT_LT(body.LinearVelocity().z, 0.5f) << "the wall stopped the box";

    // Resting against the wall is not an exit. Backing off at 3 units per second for half a second
    // opens a gap of about 1.5 units, which ends the contact once for both sides.
    EXPECT_EQ(boxHeard.Count("collision-exit"), 0u);
    body.SetLinearVelocity({0.0f, 0.0f, -3.0f});
    StepSeconds(0.5);
    EXPECT_EQ(boxHeard.Count("collision-exit"), 1u);
    EXPECT_EQ(wallHeard.Count("collision-exit"), 1u);
    EXPECT_EQ(boxHeard.Count("collision-enter"), 1u);
}

// The crash rule scales a contact by how far its normal lies from the car's up axis: the road must report an
// upward normal and an approach that is mostly along the road.
TEST_F(CollisionReportTest, BodySlidingOntoTheGroundReportsAnUpNormalAndATangentialVelocity) {
    Ground();
    SceneObject& box = Box("Box", {0.0f, 0.501f, 0.0f});
    auto& heard = box.AddComponent<ContactRecorder>();
    StepFrames(1);
    box.FindComponent<RigidBody>()->SetLinearVelocity({6.0f, 0.0f, 0.0f});
    StepSeconds(0.5);

    ASSERT_EQ(heard.Count("collision-enter"), 1u);
    const auto landed = heard.Of("collision-enter").front();
    EXPECT_EQ(landed.other, "Ground");
    ASSERT_FALSE(landed.contacts.empty());
    EXPECT_GT(landed.contacts.front().normal.y, 0.999f);
    const Vec3 v = landed.relativeVelocity;
    // The dot product is the part of the velocity that goes into the ground. At about 6 units per
    // second it has to stay below roughly 0.6, so the motion is almost entirely sideways.
    const float along = std::abs(glm::dot(v, landed.contacts.front().normal));
    EXPECT_NEAR(v.x, 6.0f, 0.1f);
    EXPECT_LT(along, 0.1f * glm::length(v));
    EXPECT_EQ(heard.Count("collision-exit"), 0u) << "it stays on the ground while sliding";
}

TEST_F(CollisionReportTest, EachColliderOfABodyTouchesOnItsOwn) {
    physics.gravity = Vec3(0.0f);
    StaticBox("Wall", {0.0f, 0.0f, 10.0f}, {10.0f, 4.0f, 1.0f});
    SceneObject& car = TwoPartCar("Car", {0.0f, 0.0f, 0.0f});
    // Turned sideways, both parts meet the wall at once.
    car.SetRotation(glm::angleAxis(glm::radians(90.0f), kUp));
    // One recorder on the car's root hears both parts. Reports are made per pair of colliders, so
    // a single body gives two enters here, told apart by the name in self.
    auto& heard = car.AddComponent<ContactRecorder>();
    StepFrames(1);
    car.FindComponent<RigidBody>()->SetLinearVelocity({0.0f, 0.0f, 8.0f});
    StepSeconds(1.5);
    const auto enters = heard.Of("collision-enter");
    ASSERT_EQ(enters.size(), 2u);
    EXPECT_NE(enters[0].self, enters[1].self);
    for (const auto& enter : enters) {
        EXPECT_EQ(enter.other, "Wall");
        EXPECT_NEAR(enter.contacts.front().normal.z, -1.0f, 1e-3f);
        EXPECT_NEAR(enter.relativeVelocity.z, 8.0f, 0.1f);
    }
}

TEST_F(CollisionReportTest, TwoBodiesHearEachOtherWithOppositeVelocities) {
    physics.gravity = Vec3(0.0f);
    SceneObject& a = Box("A", {0.0f, 0.0f, 0.0f});
    SceneObject& b = Box("B", {0.0f, 0.0f, 5.0f});
    auto& heardA = a.AddComponent<ContactRecorder>();
    auto& heardB = b.AddComponent<ContactRecorder>();
    StepFrames(1);
    // The gap closes at 4 + 2 = 6 units per second, so centres 5 units apart would meet after
    // about 0.83 seconds, within the second stepped below. Each side sees that closing speed with
    // its own sign: 4 - (-2) = 6 for A and -2 - 4 = -6 for B.
    a.FindComponent<RigidBody>()->SetLinearVelocity({0.0f, 0.0f, 4.0f});
    b.FindComponent<RigidBody>()->SetLinearVelocity({0.0f, 0.0f, -2.0f});
    StepSeconds(1.0);
    ASSERT_EQ(heardA.Count("collision-enter"), 1u);
    ASSERT_EQ(heardB.Count("collision-enter"), 1u);
    const auto ha = heardA.Of("collision-enter").front();
    const auto hb = heardB.Of("collision-enter").front();
    EXPECT_NEAR(ha.relativeVelocity.z, 6.0f, 0.05f);
    EXPECT_NEAR(hb.relativeVelocity.z, -6.0f, 0.05f);
    EXPECT_NEAR(ha.contacts.front().normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hb.contacts.front().normal.z, 1.0f, 1e-3f);
}

// A listener that destroys what it hit, as a prop that breaks, must not leave the other side a dangling report.
class DestroyOnHit : public Component, public CollisionListener {
public:
    void OnCollisionEnter(const Collision& collision) override {
        ++hits;
        // The collider that was hit may sit on a child, so the destruction starts from its root
        // and takes the whole car with it, in the middle of the report.
        Runtime::Current().DestroyNow(collision.OtherObject().Root());
    }
    int hits = 0;
};

TEST_F(CollisionReportTest, ListenerDestroyingTheOtherObjectDuringItsReportIsSafe) {
    physics.gravity = Vec3(0.0f);
    SceneObject& wall = StaticBox("Wall", {0.0f, 0.0f, 10.0f}, {10.0f, 4.0f, 1.0f});
    SceneObject& car = TwoPartCar("Car", {0.0f, 0.0f, 0.0f});
    // Turned sideways, both parts reach the wall together, so a second report is due when the
    // first one destroys the car.
    car.SetRotation(glm::angleAxis(glm::radians(90.0f), kUp));
    auto& breaker = wall.AddComponent<DestroyOnHit>();
    // The reference to the car is no longer valid once the wall has destroyed it. The handle can
    // still be asked afterwards whether the object is alive.
    const Handle<SceneObject> carHandle(car);
    StepFrames(1);
    car.FindComponent<RigidBody>()->SetLinearVelocity({0.0f, 0.0f, 8.0f});
    StepSeconds(1.5);
    EXPECT_FALSE(carHandle.Alive());
    EXPECT_EQ(breaker.hits, 1) << "the second part's report went with the car";
}

}  // namespace
