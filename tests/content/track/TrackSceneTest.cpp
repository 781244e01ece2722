#include "content/track/TrackSceneRecipe.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "content/track/TrackInfo.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/profile/StoredKeys.h"
#include "game/catalog/PlayerCars.h"
#include "engine/core/Resources.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/race/CarRecovery.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "game/race/WaypointManager.h"
#include "kits/vehicle/VehicleController.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

class TrackSceneTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        // The registry is static and outlives a test, so it is emptied before registering and
        // again in TearDown.
        engine::SceneRegistry::Clear();
        engine::SceneRegistry::Register(2, "Harbour Loop",
                                        [] { return std::make_unique<content::TrackSceneRecipe>("tracks/HarbourLoop"); });
    }
    void TearDown() override { engine::SceneRegistry::Clear(); }

    /// The Harbour Loop with the race under way and the player's car on its grid place.
    game::GameplayManager& RaceUnderWay() {
        EXPECT_TRUE(runtime.LoadScene(2));
        StepFrames(1);
        game::GameplayManager* race = game::GameplayManager::Instance();
        EXPECT_NE(race, nullptr);
        StepSeconds(race->countDown + 0.5);
        EXPECT_TRUE(race->raceStarted && race->currentPlayerCar.Alive());
        return *race;
    }

    testing_support::MemoryPrefs prefs;
    engine::PhysicsWorld physics{runtime};
    engine::InputSystem input{runtime};
};

TEST_F(TrackSceneTest, TheTrackLoadsWithItsCourseAndTheRaceStartsOnItsGrid) {
    ASSERT_TRUE(runtime.LoadScene(2));
    StepFrames(1);
    ASSERT_NE(content::TrackInfo::Find(), nullptr);
    game::GameplayManager* race = game::GameplayManager::Instance();
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->spawnPoint.size(), 9u);
    EXPECT_FLOAT_EQ(race->targetScore3, 480000.0f);  // the Harbour Loop's third star

    bool started = false;
    engine::Connection connection = game::GameplayManager::OnRaceStarted.Connect([&] { started = true; });
    StepSeconds(race->countDown + 0.5);
    EXPECT_TRUE(started);
    ASSERT_TRUE(race->currentPlayerCar.Alive());
    const engine::Vec3 start = race->spawnPoint[0]->Position();
    const engine::Vec3 car = race->currentPlayerCar->Object().Position();
    EXPECT_LT(glm::distance(glm::vec2(car.x, car.z), glm::vec2(start.x, start.z)), 1.5f);
    EXPECT_NEAR(car.y, 0.6f, 0.6f);  // resting on its wheels on the road
    EXPECT_TRUE(race->currentPlayerCar->canControl);
}

// A car held at a standstill with the throttle down is offered the reset after a few seconds; R puts it back on the
// racing line at the nearest point, at rest and facing along the line, and takes the combo, which the race says.
TEST_F(TrackSceneTest, AStuckCarIsOfferedTheResetWhichPutsItBackOnTheLineFacingForwardAtTheCostOfItsCombo) {
    game::GameplayManager& race = RaceUnderWay();
    game::CarRecovery* recovery = game::CarRecovery::Instance();
    ASSERT_NE(recovery, nullptr);
    engine::SceneObject& car = race.currentPlayerCar->Object();
    auto* body = car.FindComponent<engine::RigidBody>();
    game::PlayerManager* scoring = car.FindComponent<game::PlayerManager>();

    // A third of the way round, 3 m to the side of the middle of the road, nose to the wall.
    const content::TrackInfo* track = content::TrackInfo::Find();
    const content::TrackSample side = track->geometry->AtLap(0.3f);
    const engine::Vec3 astray = side.position + side.right * 3.0f + engine::Vec3(0.0f, 0.6f, 0.0f);
    const engine::Quat sideways = glm::angleAxis(std::atan2(side.right.x, side.right.z), engine::kUp);
    car.SetPose(astray, sideways);
    body->Teleport(astray, sideways);
    engine::InputSimulator::KeyDown(engine::Key::W);
    for (int frame = 0; frame < 60 * 4; ++frame) {
        body->SetLinearVelocity(engine::Vec3(0.0f));  // against a wall it cannot go through
        body->SetAngularVelocity(engine::Vec3(0.0f));
        StepFrames(1);
        if (frame == 60 * 2) {
            EXPECT_FALSE(recovery->Offered()) << "two seconds are not stuck";
        }
    }
    EXPECT_TRUE(recovery->Offered());

    float lost = 0.0f;
    engine::Connection wiped =
        game::PlayerManager::OnComboLost.Connect([&](game::PlayerManager&, float points) { lost = points; });
    scoring->currentDriftPoints = 800.0f;
    engine::InputSimulator::KeyUp(engine::Key::W);
    engine::InputSimulator::KeyTap(engine::Key::R);
    StepFrames(1);
    EXPECT_FALSE(recovery->Offered());
    EXPECT_EQ(scoring->currentDriftPoints, 0.0f);
    EXPECT_EQ(lost, 800.0f);
    const vehicle::RacingLine& line = *track->racingLine;
    const float along = line.Project(car.Position());
    const engine::Vec3 onLine = line.PositionAt(along);
    EXPECT_LT(glm::distance(glm::vec2(car.Position().x, car.Position().z), glm::vec2(onLine.x, onLine.z)), 0.3f);
    EXPECT_GT(glm::dot(car.Forward(), line.DirectionAt(along)), 0.99f) << "facing along the lap";
    EXPECT_NEAR(glm::distance(onLine, side.position), 0.0f, 3.0f) << "at the nearest point, not the start";
    StepSeconds(1.0);
    EXPECT_NEAR(car.Position().y, 0.6f, 0.6f) << "on its wheels on the road";
    EXPECT_GT(glm::dot(car.Forward(), line.DirectionAt(along)), 0.95f);
}

TEST_F(TrackSceneTest, ACarDrivingOffUnderThrottleIsNeverOfferedTheReset) {
    game::GameplayManager& race = RaceUnderWay();
    engine::InputSimulator::KeyDown(engine::Key::W);
    bool offered = false;
    for (int frame = 0; frame < 60 * 6; ++frame) {
        StepFrames(1);
        offered = offered || game::CarRecovery::Instance()->Offered();
    }
    engine::InputSimulator::KeyUp(engine::Key::W);
    EXPECT_FALSE(offered);
    EXPECT_GT(race.currentPlayerCar->SpeedKmh(), 20.0f);
}

// Every car of the garage, the lowest and the tallest: waiting on the grid it is on the track, and once over the
// walls it lands on the grass, which is off the track: it is put back on the grid and earns the achievement.
TEST_F(TrackSceneTest, EveryCarThatLandsOnTheGrassBeyondTheWallsIsPutBackOnTheGrid) {
    const auto cars = game::PlayerCars::Instance();
    ASSERT_NE(cars, nullptr);
    for (std::size_t index = 0; index < cars->playerCars.size(); ++index) {
        const game::SelectablePlayerCars& entry = cars->playerCars[index];
        SCOPED_TRACE(entry.car);
        const testing_support::MemoryPrefs freshSave;  // nothing unlocked yet
        engine::PreferenceStore::SetInt(game::keys::Owned(entry.CarName()).name, 1);
        engine::PreferenceStore::SetInt("SelectedPlayerCarIndex", static_cast<std::int32_t>(index));
        const auto offTrack = [] { return engine::PreferenceStore::HasKey("Achievement Unlocked: Off the Map"); };

        ASSERT_TRUE(runtime.LoadScene(2));
        StepFrames(1);
        game::GameplayManager* race = game::GameplayManager::Instance();
        ASSERT_NE(race, nullptr);
        StepSeconds(race->countDown + 2.0);
        ASSERT_TRUE(race->currentPlayerCar.Alive());
        engine::SceneObject& car = race->currentPlayerCar->Object();
        ASSERT_EQ(race->currentPlayerCar->carTemplate->name, entry.Template()->name);
        EXPECT_FALSE(offTrack()) << "standing on the grid";

        // Half way round, 5 m beyond the end of the road's verge behind the right-hand wall, 1 m above the grass.
        const content::TrackInfo* track = content::TrackInfo::Find();
        const content::TrackSample side = track->geometry->AtLap(0.5f);
        const float beyondVerge = track->data->roadWidth * 0.5f + track->data->wallDistance + 1.0f;
        const engine::Vec3 grass = side.position + side.right * (beyondVerge + 5.0f) + engine::Vec3(0.0f, 0.5f, 0.0f);
        const float toRoad = glm::distance(grass * engine::Vec3(1, 0, 1),
                                           track->geometry->AtDistance(track->geometry->NearestDistance(grass)).position);
        ASSERT_GT(toRoad, beyondVerge + 4.0f) << "the spot lies beside another stretch of the road";
        car.SetPose(grass, car.Rotation());
        car.FindComponent<engine::RigidBody>()->Teleport(grass, car.Rotation());
        StepSeconds(2.0);
        EXPECT_TRUE(offTrack());
        const engine::Vec3 start = race->spawnPoint[0]->Position();
        EXPECT_LT(glm::distance(glm::vec2(car.Position().x, car.Position().z), glm::vec2(start.x, start.z)), 1.5f);
    }
}

}  // namespace
