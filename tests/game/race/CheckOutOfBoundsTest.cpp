/*
 * Calls the out-of-bounds trigger directly with a car's collider and checks where the car ends up.
 * The handler goes from the collider to its root object, needs the Player tag there and a race in
 * the scene, then unlocks achievement 0 and, if reposition is on, moves the car to the first start
 * place and stops it. Build must run first in each test, because it creates the objects the
 * fixture's pointers refer to.
 */
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/race/CheckOutOfBounds.h"
#include "tests/game/race/support/RaceFixture.h"

namespace {

using engine::Vec3;
using testing_support::RaceFixture;

class CheckOutOfBoundsTest : public RaceFixture {
protected:
    void Build(bool withRace = true) {
        if (withRace) {
            auto& race = IdleRace();
            engine::SceneObject& start = Create("Start 0");
            start.SetPosition({5.0f, 1.0f, 7.0f});
            start.SetRotation(glm::angleAxis(glm::radians(45.0f), engine::kUp));
            race.spawnPoint.emplace_back(&start);
            engine::SceneObject& second = Create("Start 1");  // where an online player may have started
            // A second place far from the first shows up any choice other than index 0.
            second.SetPosition({-30.0f, 1.0f, 0.0f});
            race.spawnPoint.emplace_back(&second);
        }
        bounds = &Create("Out of bounds").AddComponent<game::CheckOutOfBounds>();
        car = &Create("Car");
        car->SetTag("Player");
        car->SetPosition({100.0f, -20.0f, 40.0f});
        body = &car->AddComponent<engine::RigidBody>();
        body->useGravity = false;
        engine::SceneObject& chassis = car->CreateChild("Chassis");  // untagged, like the template's colliders
        chassisCollider = &chassis.AddComponent<engine::BoxCollider>();
        StepFrames(1);
        // The velocities are set after the frame has run, and gravity is off, so the car is still
        // exactly at its starting position when the tests compare it.
        body->SetLinearVelocity({0.0f, -15.0f, 30.0f});
        body->SetAngularVelocity({0.0f, 2.0f, 0.0f});
    }

    game::CheckOutOfBounds* bounds = nullptr;
    engine::SceneObject* car = nullptr;
    engine::RigidBody* body = nullptr;
    engine::BoxCollider* chassisCollider = nullptr;
};

TEST_F(CheckOutOfBoundsTest, APlayerCarIsPutBackAtRestOnStartPlaceZero) {
    Build();
    bounds->OnTriggerEnter(*chassisCollider);  // recognised by its tagged root
    EXPECT_LT(glm::distance(car->Position(), Vec3(5.0f, 1.0f, 7.0f)), 1e-4f);
    // A quaternion and its negative describe the same rotation, hence the absolute value. A result
    // above 0.9999 allows about 1.6 degrees of difference.
    EXPECT_GT(std::fabs(glm::dot(car->Rotation(), glm::angleAxis(glm::radians(45.0f), engine::kUp))), 0.9999f);
    EXPECT_EQ(body->LinearVelocity(), Vec3(0.0f));
    EXPECT_EQ(body->AngularVelocity(), Vec3(0.0f));
    EXPECT_TRUE(Unlocked(0));
}

TEST_F(CheckOutOfBoundsTest, WithRepositionOffOnlyTheAchievementIsUnlocked) {
    Build();
    bounds->reposition = false;
    bounds->OnTriggerEnter(*chassisCollider);
    EXPECT_EQ(car->Position(), Vec3(100.0f, -20.0f, 40.0f));
    EXPECT_EQ(body->LinearVelocity(), Vec3(0.0f, -15.0f, 30.0f));
    EXPECT_TRUE(Unlocked(0));
}

TEST_F(CheckOutOfBoundsTest, AnUntaggedRootOrATrackWithoutARaceIsLeftAlone) {
    Build();
    car->SetTag("Untagged");
    bounds->OnTriggerEnter(*chassisCollider);
    EXPECT_EQ(car->Position(), Vec3(100.0f, -20.0f, 40.0f));
    EXPECT_FALSE(Unlocked(0));

    // The second Build tags its car Player again and points the fixture at the new objects, so the
    // missing race is the only reason left for the handler to do nothing.
    LoadTrack();
    Build(/*withRace=*/false);
    bounds->OnTriggerEnter(*chassisCollider);
    EXPECT_EQ(car->Position(), Vec3(100.0f, -20.0f, 40.0f));
    EXPECT_FALSE(Unlocked(0));
}

}  // namespace
