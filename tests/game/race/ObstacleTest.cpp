/*
 * Checks how an obstacle prop answers a collision report. It rests asleep, ignores a touch below 5
 * m/s, switches its blow child on at 5 m/s or more and, with destroy set, is gone about five
 * seconds later. Build must run before Hit, which uses the pointers it fills. Hit calls the
 * collision handler directly, so no moving car is needed.
 */
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/race/Obstacle.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Vec3;

class ObstacleTest : public testing_support::RuntimeFixture {
protected:
    void Build(bool destroy) {
        prop = &Create("Cone");
        body = &prop->AddComponent<engine::RigidBody>();
        obstacle = &prop->AddComponent<game::Obstacle>();
        obstacle->destroy = destroy;
        blow = &prop->CreateChild("Blow");
        blow->SetActive(false);
        obstacle->blow = blow;
        engine::SceneObject& car = Create("Car");
        carCollider = &car.AddComponent<engine::BoxCollider>();
        StepFrames(1);
    }
    void Hit(Vec3 velocity) {
        engine::Collision hit;
        hit.otherCollider = carCollider;
        hit.relativeVelocity = velocity;
        hit.contacts.push_back({Vec3(0.0f), {0, 0, 1}, 0.0f});
        obstacle->OnCollisionEnter(hit);
    }

    engine::SceneObject* prop = nullptr;
    engine::RigidBody* body = nullptr;
    game::Obstacle* obstacle = nullptr;
    engine::SceneObject* blow = nullptr;
    engine::BoxCollider* carCollider = nullptr;
};

TEST_F(ObstacleTest, RestsAsleepAndIgnoresSoftTouches) {
    Build(true);
    EXPECT_TRUE(body->IsSleeping());
    // The length of the whole velocity counts: 3 and 3.9 give 4.92, while 3 and 4 in the next test
    // give exactly 5.
    Hit({3.0f, 0.0f, 3.9f});  // 4.9 m/s
    EXPECT_FALSE(blow->ActiveSelf());
    StepSeconds(6.0);
    EXPECT_EQ(runtime.ActiveScene().FindRoot("Cone"), prop);
}

TEST_F(ObstacleTest, AHardHitSetsOffTheBlowAndRemovesThePropFiveSecondsLater) {
    Build(true);
    // After the removal prop would dangle, so the handle is asked instead.
    const engine::Handle<engine::SceneObject> handle(prop);
    Hit({3.0f, 0.0f, 4.0f});  // exactly 5 m/s
    EXPECT_TRUE(blow->ActiveSelf());
    StepSeconds(4.9);
    EXPECT_TRUE(handle.Alive());
    StepSeconds(0.2);
    EXPECT_FALSE(handle.Alive());
}

TEST_F(ObstacleTest, WithDestroyOffThePropStays) {
    Build(false);
    Hit({0.0f, 0.0f, 12.0f});
    EXPECT_TRUE(blow->ActiveSelf());
    StepSeconds(6.0);
    EXPECT_TRUE(engine::Handle<engine::SceneObject>(prop).Alive());
}

}  // namespace
