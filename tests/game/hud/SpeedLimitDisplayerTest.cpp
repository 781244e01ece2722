/*
 * Checks a gauge that compares the car's speed with the race's limit and sets a bar, a caption,
 * two numbers and a zone panel from them. Values go in through Drive, which writes the speed to
 * the car's scoring and the limit to the race, then steps one frame so that the gauge picks up
 * both. The gauge takes its car when its panel is enabled, so the constructor sets the player's
 * car before it creates the panel.
 */
#include "game/hud/SpeedLimitDisplayer.h"

#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "tests/game/race/support/RaceFixture.h"

namespace {

/// The speed gauge on a panel shown after the car has spawned, as on the race panel.
class SpeedLimitDisplayerTest : public testing_support::RaceFixture {
protected:
    SpeedLimitDisplayerTest() {
        race = &IdleRace();
        car = ScriptedCar();
        // Without control the scoring component leaves the speed as Drive sets it.
        car.vehicle->canControl = false;
        race->currentPlayerCar = car.vehicle;

        panel = &Create("Panel");
        gauge = &panel->AddComponent<game::SpeedLimitDisplayer>();
        bar = &panel->CreateChild("Bar").AddComponent<engine::Image>();
        bar->fillMethod = engine::FillMethod::Horizontal;
        gauge->gaugeFill = bar;
        caption = &panel->CreateChild("Caption").AddComponent<engine::TextLabel>();
        caption->text = game::SpeedLimitDisplayer::kBelowCaption;
        // Stands for the colour given in the scene, which the gauge has to bring back below the
        // limit; the first test compares with the same numbers.
        caption->color = {0.2f, 0.3f, 0.4f, 1.0f};
        gauge->limitCaption = caption;
        gauge->currentSpeedText = &panel->CreateChild("Speed").AddComponent<engine::TextLabel>();
        gauge->targetSpeedText = &panel->CreateChild("Limit").AddComponent<engine::TextLabel>();
        zone = &panel->CreateChild("Zone");
        zone->SetActive(false);
        gauge->content = zone;
        StepFrames(1);
    }

    void Drive(float speed, float limit) {
        car.scoring->speed = speed;
        race->speedLimit = limit;
        StepFrames(1);
    }

    game::GameplayManager* race = nullptr;
    Car car{};
    engine::SceneObject* panel = nullptr;
    engine::SceneObject* zone = nullptr;
    game::SpeedLimitDisplayer* gauge = nullptr;
    engine::Image* bar = nullptr;
    engine::TextLabel* caption = nullptr;
};

TEST_F(SpeedLimitDisplayerTest, TheGaugeTurnsGreenOnlyOnceTheCarIsOverTheLimit) {
    using game::SpeedLimitDisplayer;
    // With a limit of 35 the bar is full at 1.5 * 35 = 52.5. A speed of 40 fills 40 / 52.5, about
    // 0.76, while 80 would give 1.52 and is held at 1. One gauge goes through the rows in order,
    // so the last row checks the way back down from above the limit.
    const struct {
        float speed;
        float fill;  // the bar runs to one and a half limits
        bool above;
    } cases[] = {
        {0.0f, 0.0f, false},
        {30.0f, 30.0f / 52.5f, false},  // close to the limit is still below it
        {34.9f, 34.9f / 52.5f, false},
        {35.0f, 35.0f / 52.5f, true},   // at the limit a drift scores
        {40.0f, 40.0f / 52.5f, true},
        {80.0f, 1.0f, true},
        {30.0f, 30.0f / 52.5f, false},  // and back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Drive(c.speed, 35.0f);
        EXPECT_NEAR(bar->fillAmount, c.fill, 1e-5f);
        EXPECT_EQ(gauge->AboveLimit(), c.above);
        EXPECT_EQ(bar->color, c.above ? SpeedLimitDisplayer::kAbove : SpeedLimitDisplayer::kBelow);
        EXPECT_EQ(caption->text, c.above ? SpeedLimitDisplayer::kAboveCaption : SpeedLimitDisplayer::kBelowCaption);
        // Below the limit the bar takes kBelow, but the caption returns to its own colour.
        EXPECT_EQ(caption->color, c.above ? SpeedLimitDisplayer::kAbove : (engine::Color{0.2f, 0.3f, 0.4f, 1.0f}));
        EXPECT_FLOAT_EQ(gauge->targetSpeed, 35.0f);
    }
    // A zone's higher limit moves the car back below it.
    Drive(40.0f, 60.0f);
    // The same 40 was above a limit of 35; against 60 it is below, and a full bar now stands for
    // 90.
    EXPECT_FALSE(gauge->AboveLimit());
    EXPECT_NEAR(bar->fillAmount, 40.0f / 90.0f, 1e-5f);
}

TEST_F(SpeedLimitDisplayerTest, TheSpeedIsRoundedAndTheLimitKeepsItsDecimals) {
    Drive(42.4f, 42.5f);
    EXPECT_EQ(gauge->currentSpeedText->text, "42");
    EXPECT_EQ(gauge->targetSpeedText->text, "42.5");
    // A half rounds up, so 87.5 reads 88, where 42.4 above was rounded down.
    Drive(87.5f, 35.0f);
    EXPECT_EQ(gauge->currentSpeedText->text, "88");
    EXPECT_EQ(gauge->targetSpeedText->text, "35");
}

TEST_F(SpeedLimitDisplayerTest, TheZonePanelShowsWhileAZoneHasMovedTheLimit) {
    Drive(40.0f, 35.0f);
    EXPECT_FALSE(zone->ActiveSelf());
    // Default and limit move to 50 together, so a gauge that compared with a fixed 35 would show
    // the panel here and fail.
    race->defSpeedLimit = 50.0f;
    Drive(40.0f, 50.0f);  // a zone's limit equal to the default is no zone
    EXPECT_FALSE(zone->ActiveSelf());
    // The checks below need 60 to differ from the default and 35 to match it.
    race->defSpeedLimit = 35.0f;

    Drive(40.0f, 60.0f);
    EXPECT_TRUE(zone->ActiveSelf());
    gauge->CloseInfo();
    EXPECT_FALSE(zone->ActiveSelf());
    Drive(40.0f, 60.0f);  // closing inside the zone lasts until the next frame
    EXPECT_TRUE(zone->ActiveSelf());
    Drive(40.0f, 35.0f);  // leaving the zone
    EXPECT_FALSE(zone->ActiveSelf());
}

TEST_F(SpeedLimitDisplayerTest, ItBindsToTheCarWhenEnabledAndIdlesWithoutOneOrWithoutAGauge) {
    race->currentPlayerCar = nullptr;
    // The gauge already took its car in the constructor's frame, so it has to be disabled and
    // enabled to look again and find none.
    panel->SetActive(false);
    panel->SetActive(true);  // enabled while no car exists
    // A text the gauge would not write itself, so finding it unchanged proves that no update took
    // place.
    gauge->currentSpeedText->text = "untouched";
    Drive(40.0f, 35.0f);
    EXPECT_EQ(gauge->currentSpeedText->text, "untouched");

    race->currentPlayerCar = car.vehicle;
    panel->SetActive(false);
    panel->SetActive(true);
    Drive(40.0f, 35.0f);
    EXPECT_EQ(gauge->currentSpeedText->text, "40");

    // Without the bar the whole update is skipped, texts included: the speed is 50, yet the label
    // still reads 40.
    gauge->gaugeFill = nullptr;
    Drive(50.0f, 35.0f);
    EXPECT_EQ(gauge->currentSpeedText->text, "40");
}

}  // namespace
