#include "content/track/TrackSceneRecipe.h"

#include <gtest/gtest.h>

#include "content/track/TrackInfo.h"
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
    EXPECT_FLOAT_EQ(race->targetScore3, 24000.0f);  // the Harbour Loop's third star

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

}  // namespace
