#include "content/track/TrackSceneRecipe.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "content/track/TrackInfo.h"
#include "engine/physics/RigidBody.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/profile/StoredKeys.h"
#include "game/catalog/PlayerCars.h"
#include "engine/core/Resources.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/race/GameplayManager.h"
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
        engine::SceneRegistry::Clear();
        engine::SceneRegistry::Register(2, "Harbour Loop",
                                        [] { return std::make_unique<content::TrackSceneRecipe>("tracks/HarbourLoop"); });
    }
    void TearDown() override { engine::SceneRegistry::Clear(); }

    testing_support::MemoryPrefs prefs;
    engine::PhysicsWorld physics{runtime};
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
