// Authoring checks over the catalogues, car templates, wheel models and scoring values the game ships.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <set>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/catalog/Achievements.h"
#include "game/catalog/PlayerCars.h"
#include "game/catalog/SelectableWheels.h"
#include "game/catalog/Settings.h"
#include "tests/support/ResourceFixture.h"

namespace {

using game::CarType;

// The save stores indices into the car and wheel catalogues and keys car ownership and achievement unlocks by
// name, and gameplay unlocks achievements by index: whatever has shipped keeps its place and its name, and new
// entries only ever come after it.
const char* const kShippedCars[] = {"Quillon", "Dunemoth", "Ferrowind", "Gravelhorn", "Strixa", "Scarabond",
                                    "Corvanta"};
const char* const kShippedWheelSets[] = {
    "Stock", "Fivefold", "Meshline", "Turbofan", "Twinspoke", "Dishback", "Crossblade", "Starling", "Ribbon",
    "Splitfive", "Ringlet", "Lattice", "Monoblock", "Flare", "Apexline", "Glintspoke", "Trailstock", "Beadlock",
    "Mudgrip", "Boulder", "Dunestar", "Rockhop", "Gorgeway", "Scrubland", "Talus", "Crestwalker", "Gravelpaw",
    "Badlander",
};
const char* const kShippedAchievements[] = {
    "Off the Map", "Fully Dressed", "Beyond the Targets", "Half a Million", "Collector's Garage", "Pirouette",
    "Quick Spark", "Rising Heat", "Wildfire", "Glorious Wreck",
};

class ShippedResourcesTest : public testing_support::ResourceFixture {
protected:
    ShippedResourcesTest() : ResourceFixture(CS_TEST_RESOURCES) {}
    void TearDown() override {
        // Every shipped file must load without a single warning.
        EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Warning), std::vector<std::string>{});
    }
};

// Speed at the rev limiter in top gear. (km/h)
float GearedTopSpeed(const vehicle::CarTemplate& car) {
    const auto& p = car.powertrain;
    const float wheelRpm = p.maxRpm / (p.gearRatios.back() * p.finalDrive);
    return wheelRpm * 2.0f * std::numbers::pi_v<float> * car.wheelRadius * 60.0f / 1000.0f;
}

TEST_F(ShippedResourcesTest, CarRosterIsComplete) {
    const auto catalogue = game::PlayerCars::Instance();
    ASSERT_NE(catalogue, nullptr);
    const auto& cars = catalogue->playerCars;
    ASSERT_GE(cars.size(), 5u);
    EXPECT_GE(cars.size(), std::size(kShippedCars));

    std::set<std::string> names;
    std::set<CarType> types;
    bool unlockedDespitePrice = false;
    std::int32_t previousPrice = 0;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(cars[i].car);
        const auto car = cars[i].Template();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->FirstProblem(), "");
        // Ownership keys are built from the name, and the file is called after the car.
        EXPECT_TRUE(names.insert(car->name).second) << "two cars named " << car->name;
        EXPECT_EQ(cars[i].car, "cars/" + car->name);
        if (i < std::size(kShippedCars)) {
            EXPECT_EQ(car->name, kShippedCars[i]) << "a shipped car keeps its place";
        }
        EXPECT_GE(GearedTopSpeed(*car), car->topSpeed) << "gearing cannot reach the top speed";
        types.insert(cars[i].carType);
        unlockedDespitePrice = unlockedDespitePrice || (cars[i].unlocked && cars[i].price > 0);
        EXPECT_GE(cars[i].price, previousPrice) << "the garage shows cars by rising price";
        previousPrice = cars[i].price;
    }
    // A first launch shows car 0 and must own it, or the player has nothing to race.
    EXPECT_TRUE(cars[0].price <= 0 || cars[0].unlocked);
    EXPECT_TRUE(unlockedDespitePrice);
    EXPECT_GE(previousPrice, 25000);
    EXPECT_EQ(types, (std::set<CarType>{CarType::Racing, CarType::Offroad}));
}

TEST_F(ShippedResourcesTest, WheelSetsCoverTheShopAndFitTheirCars) {
    const auto wheelCatalogue = game::SelectableWheels::Instance();
    const auto carCatalogue = game::PlayerCars::Instance();
    ASSERT_NE(wheelCatalogue, nullptr);
    ASSERT_NE(carCatalogue, nullptr);
    const auto& wheels = wheelCatalogue->wheels;
    // The shop's completion check covers wheel indices 0 to 25.
    ASSERT_GE(wheels.size(), 26u);
    EXPECT_GE(wheels.size(), std::size(kShippedWheelSets));

    std::set<std::string> names;
    std::set<CarType> ownedFromStart;
    std::set<CarType> forSale;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        const auto& entry = wheels[i];
        SCOPED_TRACE(entry.wheel);
        const auto model = entry.Model();
        ASSERT_NE(model, nullptr);
        if (i < std::size(kShippedWheelSets)) {
            EXPECT_EQ(model->name, kShippedWheelSets[i]) << "a shipped wheel set keeps its place";
        }
        EXPECT_EQ(model->FirstProblem(), "");
        EXPECT_TRUE(names.insert(model->name).second) << "two wheel sets named " << model->name;
        EXPECT_EQ(entry.wheel, "wheels/" + model->name);
        (entry.unlocked || entry.price <= 0 ? ownedFromStart : forSale).insert(entry.carType);

        // Fitted, the set's radius replaces the car's: it must still fill the arch and keep the body up.
        for (const auto& car : carCatalogue->playerCars) {
            if (car.carType != entry.carType) continue;
            vehicle::CarTemplate fitted = *car.Template();
            SCOPED_TRACE(fitted.name);
            EXPECT_LE(std::abs(model->radius - fitted.wheelRadius), 0.04f);
            fitted.wheelRadius = model->radius;
            EXPECT_EQ(fitted.FirstProblem(), "");
        }
    }
    const std::set<CarType> both{CarType::Racing, CarType::Offroad};
    EXPECT_EQ(ownedFromStart, both);
    EXPECT_EQ(forSale, both);
}

TEST_F(ShippedResourcesTest, TenAchievementsWithTheirOwnNamesAndIds) {
    const auto catalogue = game::Achievements::Instance();
    ASSERT_NE(catalogue, nullptr);
    const auto& list = catalogue->achievement;
    ASSERT_EQ(list.size(), 10u);
    const game::Achievement placeholder;
    std::set<std::string> names;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        SCOPED_TRACE(entry.achievementName);
        EXPECT_EQ(entry.achievementName, kShippedAchievements[i]) << "gameplay unlocks it by its place";
        // The unlock mark is keyed by the name, and Google Play by the id: a repeat would unlock two at once.
        EXPECT_TRUE(names.insert(entry.achievementName).second);
        EXPECT_TRUE(ids.insert(entry.achievementIDGP).second);
        EXPECT_NE(entry.achievementName, placeholder.achievementName);
        EXPECT_NE(entry.achievementIDGP, placeholder.achievementIDGP);
        EXPECT_NE(entry.achievementOstrel, placeholder.achievementOstrel);
        EXPECT_NE(entry.achievementVelmora, placeholder.achievementVelmora);
        EXPECT_NE(entry.achievementSteam, placeholder.achievementSteam);
        EXPECT_FALSE(entry.achievementName.empty());
    }
}

TEST_F(ShippedResourcesTest, ScoringValuesAreUsable) {
    const auto settings = game::Settings::Instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_GE(settings->driftPointsMP, 1);
    EXPECT_GT(settings->driftTime, 0.0f);
    EXPECT_GT(settings->minimumCollision, 0.0f);
    // A crash picks one clip at random, so there must be one to pick.
    ASSERT_FALSE(settings->crashedAudioClips.empty());
    for (const auto& clip : settings->crashedAudioClips) EXPECT_FALSE(clip.empty());
    EXPECT_FALSE(settings->countingPointsAudioClip.empty());
    EXPECT_FALSE(settings->labelSlideAudioClip.empty());
}

}  // namespace
