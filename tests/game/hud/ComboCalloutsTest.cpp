/*
 * Checks the two brief messages about a combo: the points lost in a crash and the points banked.
 * The constructor ties the callouts to an idle race whose current car is a scripted one. The tests
 * then write that car's scoring numbers, call LoseCombo or raise the score event, and step a frame
 * before they read the labels.
 */
#include "game/hud/ComboCallouts.h"

#include <gtest/gtest.h>

#include "engine/ui/TextLabel.h"
#include "tests/game/race/support/RaceFixture.h"
#include "tests/support/EventRaiser.h"

namespace {

class ComboCalloutsTest : public testing_support::RaceFixture {
protected:
    ComboCalloutsTest() {
        race = &IdleRace();
        car = ScriptedCar();
        // Makes this the player's car, so that events from a second car can be told apart from its
        // own.
        race->currentPlayerCar = car.vehicle;
        engine::SceneObject& screen = Create("Callouts");
        callouts = &screen.AddComponent<game::ComboCallouts>();
        banked = &screen.CreateChild("Banked").AddComponent<engine::TextLabel>();
        lost = &screen.CreateChild("Lost").AddComponent<engine::TextLabel>();
        callouts->banked = banked;
        callouts->lost = lost;
        StepFrames(1);
    }

    bool Shown(const engine::TextLabel* label) const { return label->Object().ActiveSelf(); }

    game::GameplayManager* race = nullptr;
    Car car{};
    game::ComboCallouts* callouts = nullptr;
    engine::TextLabel* banked = nullptr;
    engine::TextLabel* lost = nullptr;
};

TEST_F(ComboCalloutsTest, ACrashSaysWhatTheComboLostForAMomentAndAnEmptyOneSaysNothing) {
    EXPECT_FALSE(Shown(lost));
    car.scoring->currentDriftPoints = 1234.4f;
    car.scoring->LoseCombo();
    StepFrames(1);
    ASSERT_TRUE(Shown(lost));
    EXPECT_EQ(lost->text, "COMBO LOST  -1234");
    EXPECT_FALSE(Shown(banked));
    // Stops 0.2 s short of the end and then goes about 0.2 s past it, so that frame rounding
    // cannot decide the result.
    StepSeconds(callouts->showSeconds - 0.2);
    EXPECT_TRUE(Shown(lost));
    StepSeconds(0.4);
    EXPECT_FALSE(Shown(lost));

    car.scoring->LoseCombo();  // nothing left to lose
    StepFrames(1);
    EXPECT_FALSE(Shown(lost));
}

TEST_F(ComboCalloutsTest, ABankedComboShowsWhatItAddedAndAnotherRacersDoesNot) {
    // The event carries the scoring component and no amount, so the points to show have to be in
    // place before it is raised.
    car.scoring->lastBankedPoints = 2500.0f;
    testing_support::RaiseAsOwner(game::PlayerManager::OnScoreAchieved, *car.scoring);
    StepFrames(1);
    ASSERT_TRUE(Shown(banked));
    EXPECT_EQ(banked->text, "+2500");
    StepSeconds(callouts->showSeconds + 0.2);
    EXPECT_FALSE(Shown(banked));

    // Online, another racer's car scores and crashes on its own screen.
    Car other = ScriptedCar("Other");
    StepFrames(1);
    other.scoring->lastBankedPoints = 900.0f;
    testing_support::RaiseAsOwner(game::PlayerManager::OnScoreAchieved, *other.scoring);
    other.scoring->currentDriftPoints = 700.0f;
    other.scoring->LoseCombo();
    StepFrames(1);
    // The player's own message has timed out by now, so a label showing here could only come from
    // the other car.
    EXPECT_FALSE(Shown(banked));
    EXPECT_FALSE(Shown(lost));
}

}  // namespace
