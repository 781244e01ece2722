#include "game/hud/StatsDisplayer.h"

#include <gtest/gtest.h>

#include "engine/ui/TextLabel.h"
#include "tests/game/race/support/RaceFixture.h"
#include "tests/support/EventRaiser.h"

namespace {

using game::GameplayManager;

class StatsDisplayerTest : public testing_support::RaceFixture {
protected:
    StatsDisplayerTest() {
        car = ScriptedCar();
        car.vehicle->canControl = false;  // the numbers stay as the tests set them
    }

    /// A readout with its four labels, created (and enabled) on the next frame.
    game::StatsDisplayer& Readout() {
        engine::SceneObject& object = Create("Readout");
        auto& stats = object.AddComponent<game::StatsDisplayer>();
        stats.totalPoints = &object.CreateChild("Total").AddComponent<engine::TextLabel>();
        stats.currentPoints = &object.CreateChild("Combo").AddComponent<engine::TextLabel>();
        stats.currentCoins = &object.CreateChild("Coins").AddComponent<engine::TextLabel>();
        stats.currentMP = &object.CreateChild("MP").AddComponent<engine::TextLabel>();
        return stats;
    }

    void Score(float total, float combo, int coins, int mp) {
        car.scoring->totalDriftPoints = total;
        car.scoring->currentDriftPoints = combo;
        car.scoring->currentCoins = coins;
        car.scoring->currentMP = mp;
    }

    Car car{};
};

TEST_F(StatsDisplayerTest, ShowsTheSpawnedCarsNumbersEveryFrameAsTheRacePanelDoes) {
    game::StatsDisplayer& stats = Readout();
    StepFrames(1);
    testing_support::RaiseAsOwner(GameplayManager::OnPlayerSpawned, *car.scoring);
    Score(1234.5f, 0.4f, 12, 3);
    StepFrames(1);
    EXPECT_EQ(stats.totalPoints->text, "1235");
    EXPECT_EQ(stats.currentPoints->text, "0");
    EXPECT_EQ(stats.currentCoins->text, "12");
    EXPECT_EQ(stats.currentMP->text, "3 X");
    Score(2000.0f, 75.5f, 13, 1);
    StepFrames(1);  // the very next frame
    EXPECT_EQ(stats.totalPoints->text, "2000");
    EXPECT_EQ(stats.currentPoints->text, "76");
    EXPECT_EQ(stats.currentMP->text, "1 X");

    // A number that holds is not formatted again, yet a label something else wrote over shows it again.
    stats.totalPoints->text = "overwritten";
    StepFrames(1);
    EXPECT_EQ(stats.totalPoints->text, "2000");
    Score(-0.3f, 75.5f, 13, 1);  // a rounded zero of either sign
    StepFrames(1);
    EXPECT_EQ(stats.totalPoints->text, "0");

    runtime.DestroyNow(*car.object);
    StepFrames(1);
    EXPECT_EQ(stats.totalPoints->text, "0");  // the car is gone: nothing to show, nothing breaks
}

TEST_F(StatsDisplayerTest, EnabledAfterTheSpawnItNeverReceivesAPlayer) {
    StepFrames(1);
    testing_support::RaiseAsOwner(GameplayManager::OnPlayerSpawned, *car.scoring);
    game::StatsDisplayer& late = Readout();
    late.totalPoints->text = "untouched";
    Score(500.0f, 0.0f, 0, 1);
    StepFrames(3);
    EXPECT_EQ(late.totalPoints->text, "untouched");

    // Disabled, it hears no spawn either.
    const std::size_t handlers = GameplayManager::OnPlayerSpawned.HandlerCount();
    late.SetEnabled(false);
    EXPECT_EQ(GameplayManager::OnPlayerSpawned.HandlerCount(), handlers - 1);
}

}  // namespace
