/*
 * Feeds a speed and a limit to the race panel's gauge and checks its slider, its two texts and the
 * zone panel after one frame. The fixture wires a gauge to a parked car and an idle race, and
 * tests then write the car's scoring speed and the race's limit directly, so no driving is
 * simulated. The gauge picks up its car when it is enabled, so the car has to be assigned to the
 * race before the panel's first frame or before the panel is shown again.
 */
#include "game/hud/SpeedLimitDisplayer.h"

#include <gtest/gtest.h>

#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "tests/game/race/support/RaceFixture.h"

namespace {

/// The speed gauge on a panel shown after the car has spawned, as on the race panel.
class SpeedLimitDisplayerTest : public testing_support::RaceFixture {
protected:
    SpeedLimitDisplayerTest() {
        race = &IdleRace();
        car = ScriptedCar();
        car.vehicle->canControl = false;
        race->currentPlayerCar = car.vehicle;

        panel = &Create("Panel");
        gauge = &panel->AddComponent<game::SpeedLimitDisplayer>();
        engine::SceneObject& bar = panel->CreateChild("Bar");
        slider = &bar.AddComponent<engine::Slider>();
        // A slider that cannot be dragged draws its disabled colour, which is the one the gauge
        // rewrites.
        slider->interactable = false;
        slider->colors.normal = {0.2f, 0.3f, 0.4f, 1.0f};
        gauge->speedLimitSlider = slider;
        gauge->currentSpeedText = &panel->CreateChild("Speed").AddComponent<engine::TextLabel>();
        gauge->targetSpeedText = &panel->CreateChild("Limit").AddComponent<engine::TextLabel>();
        zone = &panel->CreateChild("Zone");
        zone->SetActive(false);
        gauge->content = zone;
        StepFrames(1);
    }

    // Sets both inputs before the frame runs, so the gauge sees them together and the caller can
    // check the result at once.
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
    engine::Slider* slider = nullptr;
};

TEST_F(SpeedLimitDisplayerTest, TheGaugeRunsFromRedToGreenAsTheSpeedReachesTheLimit) {
    // The value is speed divided by limit, capped at 1: 17.5 of 35 gives 0.5, and 80 of 35 would
    // give about 2.3 but stays at 1. Red is one minus that value and green is the value.
    const struct {
        float speed;
        float value;
        engine::Color color;
    } cases[] = {
        {0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
        {17.5f, 0.5f, {0.5f, 0.5f, 0.0f, 1.0f}},
        {35.0f, 1.0f, {0.0f, 1.0f, 0.0f, 1.0f}},
        {80.0f, 1.0f, {0.0f, 1.0f, 0.0f, 1.0f}},
    };
    // A copy from before the first update, to show that the normal and highlighted colours are
    // left alone.
    const engine::ColorSet copied = slider->colors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Drive(c.speed, 35.0f);
        EXPECT_FLOAT_EQ(slider->Value(), c.value);
        EXPECT_EQ(slider->colors.disabled, c.color);
        EXPECT_EQ(slider->CurrentColor(), c.color);  // what a gauge nobody can drag shows
        EXPECT_EQ(slider->colors.normal, copied.normal);
        EXPECT_EQ(slider->colors.highlighted, copied.highlighted);
        EXPECT_FLOAT_EQ(gauge->targetSpeed, 35.0f);
    }
}

TEST_F(SpeedLimitDisplayerTest, TheSpeedIsRoundedAndTheLimitKeepsItsDecimals) {
    Drive(42.4f, 42.5f);
    EXPECT_EQ(gauge->currentSpeedText->text, "42");
    EXPECT_EQ(gauge->targetSpeedText->text, "42.5");
    // 87.5 lies halfway and rounds up to 88, and a whole limit prints without a decimal point.
    Drive(87.5f, 35.0f);
    EXPECT_EQ(gauge->currentSpeedText->text, "88");
    EXPECT_EQ(gauge->targetSpeedText->text, "35");
}

TEST_F(SpeedLimitDisplayerTest, TheZonePanelShowsWhileAZoneHasMovedTheLimit) {
    Drive(40.0f, 35.0f);
    EXPECT_FALSE(zone->ActiveSelf());
    // Raising the default along with the limit shows that the panel depends on the two differing,
    // not on one fixed limit.
    race->defSpeedLimit = 50.0f;
    Drive(40.0f, 50.0f);  // a zone's limit equal to the default is no zone
    EXPECT_FALSE(zone->ActiveSelf());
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
    panel->SetActive(false);
    panel->SetActive(true);  // enabled while no car exists
    // A marker text: if the gauge wrote anything without a car, it would be overwritten.
    gauge->currentSpeedText->text = "untouched";
    Drive(40.0f, 35.0f);
    EXPECT_EQ(gauge->currentSpeedText->text, "untouched");

    race->currentPlayerCar = car.vehicle;
    // Hidden and shown again so that the gauge looks for the car anew.
    panel->SetActive(false);
    panel->SetActive(true);
    Drive(40.0f, 35.0f);
    EXPECT_EQ(gauge->currentSpeedText->text, "40");

    // Without its slider the gauge skips the whole update, so the text stays at 40 although the
    // speed is now 50.
    gauge->speedLimitSlider = nullptr;
    Drive(50.0f, 35.0f);
    EXPECT_EQ(gauge->currentSpeedText->text, "40");
}

}  // namespace
