// The race rules on a real physics world: a car body driven through zones, checkpoints and into walls, so the
// reports reach the race components the way the track delivers them.

#include <string>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/race/CheckOutOfBounds.h"
#include "game/race/NoDriftZone.h"
#include "game/race/Waypoint.h"
#include "game/race/WaypointManager.h"
#include "tests/game/race/support/RaceFixture.h"
#include "tests/support/PhysicsScene.h"

namespace {

using engine::Vec3;
using testing_support::RaceFixture;

// Adds a real physics world to the race fixture, so collision and trigger reports come from moving
// bodies instead of direct handler calls.
class RaceInPhysicsTest : public RaceFixture {
protected:
    // Without gravity the car needs no ground and keeps to the straight line along Z that the
    // distances below rely on.
    RaceInPhysicsTest() { physics.gravity = Vec3(0.0f); }

    /// A two-part car (colliders on the untagged children "Front" and "Rear") at the origin, heading along +Z.
    Car TwoPartCar() {
        engine::SceneObject& object = testing_support::AddTwoPartCar(runtime.ActiveScene(), "Car", Vec3(0.0f));
        object.SetTag("Player");
        auto& vehicle = object.AddComponent<testing_support::ScriptedVehicle>();
        vehicle.canControl = true;
        auto& scoring = object.AddComponent<game::PlayerManager>();
        return {&object, &vehicle, &scoring};
    }
    // Sets the velocity once and does not hold it, so a wall or a reset can stop the car for good.
    void Drive(Car& car, float metresPerSecond) {
        car.object->FindComponent<engine::RigidBody>()->SetLinearVelocity({0.0f, 0.0f, metresPerSecond});
    }

    // Belongs to the derived class, so it is destroyed before the inherited runtime it refers to.
    engine::PhysicsWorld physics{runtime};
};

TEST_F(RaceInPhysicsTest, DrivingThroughAZoneSwitchesTheLimitUntilTheFrontLeavesIt) {
    auto& race = IdleRace();
    // Centred on z = 10 and 3 m deep, the zone spans 8.5 to 11.5.
    engine::SceneObject& zone = testing_support::AddTrigger(runtime.ActiveScene(), "Zone", {0, 0, 10}, {6, 4, 3});
    zone.AddComponent<game::NoDriftZone>().speedLimit = 80.0f;
    Car car = TwoPartCar();
    StepFrames(1);
    Drive(car, 10.0f);

    bool sawZoneLimit = false;
    // The limit is 35 before the zone as well, so this flag may only be set once the zone's 80 has
    // been seen. The rear box is inside until the car's z reaches 13.5; a restore before that
    // point shows that the first collider to leave ends the zone.
    bool restoredWhileRearInside = false;
    for (int frame = 0; frame < 150; ++frame) {
        StepFrames(1);
        const float z = car.object->Position().z;
        if (race.speedLimit == 80.0f) sawZoneLimit = true;
        // The rear box spans z - 2 .. z; the zone ends at 11.5.
        if (sawZoneLimit && race.speedLimit == 35.0f && z - 2.0f < 11.5f) restoredWhileRearInside = true;
    }
    EXPECT_TRUE(sawZoneLimit);
    EXPECT_TRUE(restoredWhileRearInside);
    EXPECT_EQ(race.speedLimit, 35.0f);
}

TEST_F(RaceInPhysicsTest, AnUntaggedChildColliderPassesCheckpointsWhileTheBoundsKnowTheCarByItsRoot) {
    auto& race = IdleRace();
    engine::SceneObject& start = Create("Start 0");
    // Far behind the car's starting point at 0, so a final z below -40 can only come from being
    // put back here.
    start.SetPosition({0.0f, 0.0f, -50.0f});
    race.spawnPoint.emplace_back(&start);
    engine::SceneObject& lap = Create("Lap");
    auto& laps = lap.AddComponent<game::WaypointManager>();
    for (const char* name : {"Checkpoint", "Start/finish"}) {
        engine::SceneObject& gate = lap.CreateChild(name);
        // The first letter tells the two gates apart: the checkpoint stands at 10 and the
        // start/finish at 60, beyond the reach of this drive.
        gate.SetPosition({0.0f, 0.0f, name[0] == 'C' ? 10.0f : 60.0f});
        auto& trigger = gate.AddComponent<engine::BoxCollider>();
        trigger.size = {6, 4, 1};
        trigger.isTrigger = true;
        auto& waypoint = gate.AddComponent<game::Waypoint>();
        if (name[0] == 'S') laps.startFinishWaypoint = &waypoint;
    }
    engine::SceneObject& bounds = testing_support::AddTrigger(runtime.ActiveScene(), "Bounds", {0, 0, 30}, {6, 4, 2});
    bounds.AddComponent<game::CheckOutOfBounds>();
    Car car = TwoPartCar();
    StepFrames(1);
    Drive(car, 20.0f);

    // At 20 m/s the car would cover 32 m, enough to enter the bounds, which span z = 29 to 31.
    StepSeconds(1.6);  // through the checkpoint at z = 10, then into the bounds at z = 30
    EXPECT_FALSE(laps.startFinishWaypoint->Object().ActiveSelf());  // the untagged children went unnoticed
    EXPECT_TRUE(Unlocked(0));
    EXPECT_LT(car.object->Position().z, -40.0f);  // put back on start place 0
    EXPECT_LT(glm::length(car.object->FindComponent<engine::RigidBody>()->LinearVelocity()), 1e-3f);
}

TEST_F(RaceInPhysicsTest, AHitWallWipesTheComboButAPropDoesNot) {
    for (const char* layer : {"Default", "Prop"}) {
        SCOPED_TRACE(layer);
        LoadTrack();
        ClearSave();
        IdleRace();
        // The wall's near face is at z = 5.5, and 15 m/s for half a second would carry the car 7.5
        // m, so it makes contact on either layer.
        engine::SceneObject& wall = testing_support::AddStaticBox(runtime.ActiveScene(), "Wall", {0, 0, 6}, {10, 4, 1});
        wall.SetLayer(engine::Layers::Index(layer));
        Car car = TwoPartCar();
        StepFrames(1);
        car.vehicle->canControl = false;  // hold the combo where the test puts it
        car.scoring->currentDriftPoints = 800.0f;
        car.scoring->driftingTime = 4.0f;
        Drive(car, 15.0f);
        StepSeconds(0.5);
        const bool crash = std::string(layer) == "Default";
        EXPECT_EQ(car.scoring->currentDriftPoints, crash ? 0.0f : 800.0f);
        // The audio child appears on the car only when the crash sound plays, and a combo of 800
        // is large enough for that.
        EXPECT_EQ(car.object->FindChild("All Audio Sources") != nullptr, crash);
    }
}

TEST_F(RaceInPhysicsTest, TrafficRunningIntoTheCarWipesTheCombo) {
    LoadTrack();
    IdleRace();
    Car car = TwoPartCar();
    engine::SceneObject& traffic = testing_support::AddBox(runtime.ActiveScene(), "Traffic Car", {0, 0, 12}, {1.8f, 1.4f, 4.4f}, 1200.0f);
    traffic.SetLayer(engine::Layers::Index("Traffic"));
    StepFrames(1);
    car.vehicle->canControl = false;  // hold the combo where the test puts it
    car.scoring->currentDriftPoints = 800.0f;
    car.scoring->driftingTime = 4.0f;
    // The car stands still, so the crash has to come from the relative velocity and not from the
    // car's own speed. The traffic car's front starts at z = 9.8, and one second at 12 m/s is more
    // than enough to reach the player.
    traffic.FindComponent<engine::RigidBody>()->SetLinearVelocity({0.0f, 0.0f, -12.0f});
    StepSeconds(1.0);
    EXPECT_EQ(car.scoring->currentDriftPoints, 0.0f);
    EXPECT_LT(traffic.Position().z, 6.0f) << "the two met";
}

}  // namespace
