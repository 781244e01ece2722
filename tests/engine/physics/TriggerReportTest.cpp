// Trigger volume reports: counted per pair of colliders, heard by the volume and by the entering body, delivered
// after the step so listeners may destroy things.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"
#include "tests/support/PhysicsFixture.h"

using namespace engine;
using testing_support::ContactRecorder;
using testing_support::PhysicsFixture;

namespace {

class TriggerReportTest : public PhysicsFixture {
protected:
    testing_support::LogCapture log;

    /// A car with two colliders one behind the other, driving along +Z at 10 m/s through a 3 m deep zone at z = 10.
    SceneObject& DriveThroughZone(ContactRecorder*& zoneHeard, ContactRecorder*& carHeard) {
        physics.gravity = Vec3(0.0f);
        SceneObject& zone = Trigger("Zone", {0.0f, 0.0f, 10.0f}, {6.0f, 4.0f, 3.0f});
        SceneObject& car = TwoPartCar("Car", {0.0f, 0.0f, 0.0f});
        zoneHeard = &zone.AddComponent<ContactRecorder>();
        carHeard = &car.AddComponent<ContactRecorder>();
        StepFrames(1);
        car.FindComponent<RigidBody>()->SetLinearVelocity({0.0f, 0.0f, 10.0f});
        return car;
    }
};

TEST_F(TriggerReportTest, EachColliderEntersAndLeavesOnItsOwnAndBothSidesHearIt) {
    ContactRecorder* zone = nullptr;
    ContactRecorder* car = nullptr;
    SceneObject& carObject = DriveThroughZone(zone, car);

    // The front enters first; the front also leaves first, while the rear is still inside.
    bool sawOneInsideAfterFirstExit = false;
    for (int frame = 0; frame < 120; ++frame) {
        StepFrames(1);
        if (zone->Count("trigger-exit") == 1 && zone->Count("trigger-enter") == 2) sawOneInsideAfterFirstExit = true;
    }
    ASSERT_EQ(zone->Count("trigger-enter"), 2u);
    ASSERT_EQ(zone->Count("trigger-exit"), 2u);
    EXPECT_TRUE(sawOneInsideAfterFirstExit);
    EXPECT_EQ(zone->Of("trigger-enter")[0].other, "Front");
    EXPECT_EQ(zone->Of("trigger-enter")[1].other, "Rear");
    EXPECT_EQ(zone->Of("trigger-exit")[0].other, "Front");
    EXPECT_LT(zone->Of("trigger-exit")[0].frame, zone->Of("trigger-exit")[1].frame);

    ASSERT_EQ(car->Count("trigger-enter"), 2u);
    ASSERT_EQ(car->Count("trigger-exit"), 2u);
    for (const auto& heard : car->heard) EXPECT_EQ(heard.other, "Zone");

    EXPECT_NEAR(carObject.FindComponent<RigidBody>()->LinearVelocity().z, 10.0f, 1e-3f) << "triggers do not collide";
    EXPECT_EQ(car->Count("collision-enter"), 0u);
}

TEST_F(TriggerReportTest, StaticColliderAndRestingBodiesDoNotFlicker) {
    // A body resting inside a volume enters once and stays; static scenery inside a static volume is not reported.
    Ground();
    SceneObject& zone = Trigger("Zone", {0.0f, 1.0f, 0.0f}, {4.0f, 2.0f, 4.0f});
    StaticBox("Post", {1.0f, 1.0f, 1.0f}, {0.2f, 2.0f, 0.2f});
    Box("Box", {0.0f, 0.5f, 0.0f});
    auto& heard = zone.AddComponent<ContactRecorder>();
    StepSeconds(4.0);
    EXPECT_EQ(heard.Count("trigger-enter"), 1u);
    EXPECT_EQ(heard.Count("trigger-exit"), 0u);
    EXPECT_EQ(heard.heard.front().other, "Box");
}

// The out-of-bounds volume destroys or moves the car from its callback; the rest of the step's reports must cope.
class DestroyEntering : public Component, public TriggerListener {
public:
    void OnTriggerEnter(Collider& other) override {
        ++entered;
        Runtime::Current().DestroyNow(other.Object().Root());
    }
    int entered = 0;
};

TEST_F(TriggerReportTest, ListenerThatDestroysTheEnteringObjectIsSafe) {
    physics.gravity = Vec3(0.0f);
    SceneObject& zone = Trigger("Zone", {0.0f, 0.0f, 0.0f}, {8.0f, 4.0f, 8.0f});
    auto& killer = zone.AddComponent<DestroyEntering>();
    auto& zoneHeard = zone.AddComponent<ContactRecorder>();
    SceneObject& car = TwoPartCar("Car", {0.0f, 0.0f, 0.0f});  // both parts inside from the first step
    auto& carHeard = car.AddComponent<ContactRecorder>();
    const Handle<SceneObject> carHandle(car);
    StepFrames(3);
    EXPECT_FALSE(carHandle.Alive());
    EXPECT_EQ(killer.entered, 1) << "the second part went with the car before its report";
    EXPECT_LE(zoneHeard.heard.size(), 1u);
    (void)carHeard;
    StepFrames(3);
    EXPECT_EQ(zoneHeard.Count("trigger-exit"), 0u) << "destroyed colliders leave silently";
}

TEST_F(TriggerReportTest, ColliderDestroyedInsideLeavesSilentlyAndTheOtherStillExits) {
    ContactRecorder* zone = nullptr;
    ContactRecorder* car = nullptr;
    SceneObject& carObject = DriveThroughZone(zone, car);
    StepSeconds(1.1);  // both parts inside (front 10.9 .. rear 9.1)
    ASSERT_EQ(zone->Count("trigger-enter"), 2u);
    ASSERT_EQ(zone->Count("trigger-exit"), 0u);
    runtime.DestroyNow(*carObject.FindChild("Rear"));
    StepSeconds(1.0);
    ASSERT_EQ(zone->Count("trigger-exit"), 1u);
    EXPECT_EQ(zone->Of("trigger-exit")[0].other, "Front");
    for (const auto& heard : zone->heard) EXPECT_TRUE(heard.otherCollider.Alive() || heard.other == "Rear");
    EXPECT_EQ(car->Count("trigger-exit"), 1u);
}

TEST_F(TriggerReportTest, DisabledColliderLeavesSilentlyAndEntersAgainWhenEnabled) {
    physics.gravity = Vec3(0.0f);
    SceneObject& zone = Trigger("Zone", {0.0f, 0.0f, 0.0f}, {8.0f, 4.0f, 8.0f});
    auto& heard = zone.AddComponent<ContactRecorder>();
    SceneObject& box = Box("Box", {0.0f, 0.0f, 0.0f});
    StepFrames(2);
    ASSERT_EQ(heard.Count("trigger-enter"), 1u);
    box.FindComponent<BoxCollider>()->SetEnabled(false);
    StepFrames(2);
    EXPECT_EQ(heard.Count("trigger-exit"), 0u);
    box.FindComponent<BoxCollider>()->SetEnabled(true);
    StepFrames(2);
    EXPECT_EQ(heard.Count("trigger-enter"), 2u);
}

// A pickup switches off what touched it from its own report; the pairs of the step are kept by then, so the
// collider it disabled still leaves without an exit.
class DisableEntering : public Component, public TriggerListener {
public:
    void OnTriggerEnter(Collider& other) override { other.SetEnabled(false); }
};

TEST_F(TriggerReportTest, ColliderDisabledByAListenerDuringItsEnterLeavesSilentlyAndEntersAgainWhenEnabled) {
    physics.gravity = Vec3(0.0f);
    SceneObject& zone = Trigger("Zone", {0.0f, 0.0f, 0.0f}, {8.0f, 4.0f, 8.0f});
    zone.AddComponent<DisableEntering>();
    auto& heard = zone.AddComponent<ContactRecorder>();
    BoxCollider& box = *Box("Box", {0.0f, 0.0f, 0.0f}).FindComponent<BoxCollider>();
    StepFrames(2);
    ASSERT_EQ(heard.Count("trigger-enter"), 1u);
    EXPECT_FALSE(box.Enabled());
    StepFrames(2);
    EXPECT_EQ(heard.Count("trigger-exit"), 0u);
    box.SetEnabled(true);
    StepFrames(2);
    EXPECT_EQ(heard.Count("trigger-enter"), 2u);
    EXPECT_EQ(heard.Count("trigger-exit"), 0u);
}

// Traffic cars are kinematic: moved by code, they still enter and leave the track's volumes.
TEST_F(TriggerReportTest, KinematicBodyMovedByCodeEntersAndLeaves) {
    SceneObject& zone = Trigger("Zone", {0.0f, 0.0f, 5.0f}, {4.0f, 4.0f, 2.0f});
    auto& heard = zone.AddComponent<ContactRecorder>();
    SceneObject& traffic = Box("Traffic", {0.0f, 0.0f, 0.0f});
    traffic.FindComponent<RigidBody>()->isKinematic = true;
    for (int i = 0; i < 60; ++i) {
        traffic.SetPosition({0.0f, 0.0f, 10.0f * static_cast<float>(i) / 60.0f});
        StepFrames(1);
    }
    EXPECT_EQ(heard.Count("trigger-enter"), 1u);
    EXPECT_EQ(heard.Count("trigger-exit"), 1u);
}

// In one step every pair that ended is reported before any that began, each kind in the colliders' serial order.
TEST_F(TriggerReportTest, OneStepReportsItsExitsFirstThenItsEntersEachInSerialOrder) {
    SceneObject& zone = Trigger("Zone", {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 4.0f});
    auto& heard = zone.AddComponent<ContactRecorder>();
    const Vec3 inside{0.0f, 0.0f, 0.0f}, outside{0.0f, 0.0f, 20.0f};
    std::vector<SceneObject*> boxes;
    for (const char* name : {"A", "B", "C", "D"}) {
        boxes.push_back(&Box(name, outside + Vec3(0.0f, 3.0f * static_cast<float>(boxes.size()), 0.0f)));
        boxes.back()->FindComponent<RigidBody>()->isKinematic = true;
    }
    const auto place = [&](std::initializer_list<int> in) {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const bool isIn = std::find(in.begin(), in.end(), static_cast<int>(i)) != in.end();
            boxes[i]->SetPosition((isIn ? inside : outside) + Vec3(0.0f, 0.5f * static_cast<float>(i), 0.0f));
        }
        heard.heard.clear();
        StepFrames(1);
    };
    place({1, 3});
    place({0, 2});  // B and D leave, A and C arrive, in the same step
    std::vector<std::string> order;
    for (const auto& h : heard.heard) order.push_back(h.what + " " + h.other);
    EXPECT_EQ(order, (std::vector<std::string>{"trigger-exit B", "trigger-exit D", "trigger-enter A", "trigger-enter C"}));
    place({0, 1, 2, 3});  // A and C stay: only B and D are heard
    order.clear();
    for (const auto& h : heard.heard) order.push_back(h.what + " " + h.other);
    EXPECT_EQ(order, (std::vector<std::string>{"trigger-enter B", "trigger-enter D"}));
}

TEST_F(TriggerReportTest, TriggerRidingOnABodyHearsSceneryButNotItsOwnBody) {
    physics.gravity = Vec3(0.0f);
    SceneObject& car = Box("Car", {0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 4.0f});
    SceneObject& sensor = car.CreateChild("Sensor");
    auto& volume = sensor.AddComponent<BoxCollider>();
    volume.isTrigger = true;
    volume.size = {3.0f, 2.0f, 6.0f};
    auto& heard = sensor.AddComponent<ContactRecorder>();
    StaticBox("Wall", {0.0f, 0.0f, 10.0f}, {10.0f, 4.0f, 1.0f});
    StepFrames(2);
    EXPECT_EQ(heard.heard.size(), 0u) << "its own body is not reported";
    car.FindComponent<RigidBody>()->SetLinearVelocity({0.0f, 0.0f, 6.0f});
    StepSeconds(1.5);  // the sensor reaches 3 m ahead of the car, the wall's face is at 9.5 m
    ASSERT_GE(heard.Count("trigger-enter"), 1u);
    EXPECT_EQ(heard.Of("trigger-enter")[0].other, "Wall");
}

}  // namespace
