// On real physics, the whole race as a player gets it (menu, countdown, the full clock or the lap): the autopilot
// races every track with every car a fresh save owns and earns the track's first star, and the third star stays
// above what it gets; driven as a skilled player drives, the free car earns all three on every track.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/SceneCatalog.h"
#include "content/bot/QuickRace.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/profile/CarOwnership.h"
#include "game/catalog/PlayerCars.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/VehicleController.h"
#include "tests/support/CatalogueScenes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"

namespace {

constexpr std::uint64_t kSeed = 1;
constexpr double kGiveUpAfter = 300.0;  // (s) of game time: menu, countdown and a 100 s race fit well inside

struct StarRace {
    content::FinishLine result;
    double driftSeconds = 0.0;  // (s) the car reported a drift during the race
    int combos = 0;             // banked
    bool offTrack = false;      // the off-track achievement was earned: the race was put back on the grid
};

/// Indices of the catalogue cars that a fresh save owns: the ones a new player can race.
std::vector<std::int32_t> FreeCars() {
    engine::Runtime runtime;
    const engine::Runtime::Scope mine(runtime);
    testing_support::MemoryPrefs prefs;
    engine::Resources::SetRoot(CS_TEST_RESOURCES);
    std::vector<std::int32_t> free;
    const auto cars = game::PlayerCars::Instance();
    if (!cars) return free;
    for (std::size_t i = 0; i < cars->playerCars.size(); ++i)
        if (game::CarOwnership::IsOwned(cars->playerCars[i])) free.push_back(static_cast<std::int32_t>(i));
    return free;
}

/// A headless game on a fresh save with `car` chosen, raced by the autopilot from the menu to the finish;
/// `settings` names the autopilot's settings asset (empty: the game's own).
StarRace RaceTheAutopilot(int track, std::int32_t car, const std::string& settings = {}) {
    engine::Runtime runtime(engine::RuntimeOptions{.randomSeed = kSeed});
    const engine::Runtime::Scope mine(runtime);
    testing_support::MemoryPrefs prefs;
    engine::Resources::SetRoot(CS_TEST_RESOURCES);
    auto physics = std::make_unique<engine::PhysicsWorld>(runtime);
    engine::PreferenceStore::SetInt("SelectedPlayerCarIndex", car);

    StarRace race;
    game::PlayerManager* player = nullptr;
    engine::Connection spawned = game::GameplayManager::OnPlayerSpawned.Connect([&](game::PlayerManager& p) { player = &p; });
    engine::Connection banked = game::PlayerManager::OnScoreAchieved.Connect([&](game::PlayerManager&) { ++race.combos; });
    content::QuickRace bot(content::QuickRace::Driver::Autopilot, track);
    if (!settings.empty()) bot.DriveWith(settings);
    bot.Begin(runtime);
    while (!bot.Finished() && engine::Time::Seconds() < kGiveUpAfter) {
        runtime.Step(1.0f / 60.0f);
        bot.AfterFrame(runtime);
        if (const vehicle::VehicleController* controller = player ? player->carController.Get() : nullptr;
            controller && controller->canControl && controller->IsDrifting())
            race.driftSeconds += 1.0 / 60.0;
    }
    if (bot.Result()) race.result = *bot.Result();
    race.offTrack = engine::PreferenceStore::HasKey("Achievement Unlocked: Off the Map");
    physics.reset();
    return race;
}

class AutopilotStarsTest : public ::testing::Test {
protected:
    testing_support::CatalogueScenes scenes;
    testing_support::LogCapture log;
};

TEST_F(AutopilotStarsTest, TheAutopilotEarnsAStarOnEveryTrackWithEveryFreeCarAndNeverThree) {
    const std::vector<std::int32_t> cars = FreeCars();
    ASSERT_GE(cars.size(), 2u) << "a fresh save owns the free car and the unlocked one";
    std::vector<std::string> names;
    {
        engine::Runtime runtime;
        const engine::Runtime::Scope mine(runtime);
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        for (std::int32_t car : cars) {
            const auto carTemplate = game::PlayerCars::Instance()->playerCars[static_cast<std::size_t>(car)].Template();
            ASSERT_NE(carTemplate, nullptr);
            names.push_back(carTemplate->name);
        }
    }
    for (const content::TrackEntry& track : content::Tracks())
        for (std::size_t i = 0; i < cars.size(); ++i) {
            SCOPED_TRACE(std::string(track.name) + " / " + names[i]);
            const StarRace race = RaceTheAutopilot(track.buildIndex, cars[i]);
            const content::FinishLine& r = race.result;
            std::printf("%-13s %-9s %7.0f points (stars at %.0f / %.0f / %.0f), %.1f s drifting, %d combos\n",
                        std::string(track.name).c_str(), r.car.c_str(), r.playerScore, r.targetScore1, r.targetScore2,
                        r.targetScore3, race.driftSeconds, race.combos);
            ASSERT_EQ(r.car, names[i]) << "the race did not finish with the chosen car";
            EXPECT_EQ(r.track, track.buildIndex);
            EXPECT_LT(r.targetScore1, r.targetScore2);
            EXPECT_LT(r.targetScore2, r.targetScore3);
            EXPECT_FALSE(race.offTrack) << "the autopilot keeps to the road";
            EXPECT_GE(r.playerScore, r.targetScore1);
            EXPECT_LT(r.playerScore, r.targetScore3) << "three stars are for a player who outdrifts the autopilot";
        }
}

// The stars' top target is within reach: the skilled drive links the slides of one bend into the next, so the
// combo climbs to its highest multiplier. On the city track it also depends on the traffic it meets (the seed).
TEST_F(AutopilotStarsTest, ASkilledDriveEarnsAllThreeStarsOnEveryTrack) {
    const std::vector<std::int32_t> cars = FreeCars();
    ASSERT_FALSE(cars.empty());
    for (const content::TrackEntry& track : content::Tracks()) {
        SCOPED_TRACE(track.name);
        const StarRace race = RaceTheAutopilot(track.buildIndex, cars.front(), content::QuickRace::kSkilledDriving);
        const content::FinishLine& r = race.result;
        std::printf("%-13s %-9s %7.0f points skilled (three stars at %.0f), %d combos\n",
                    std::string(track.name).c_str(), r.car.c_str(), r.playerScore, r.targetScore3, race.combos);
        EXPECT_EQ(r.track, track.buildIndex);
        EXPECT_FALSE(race.offTrack);
        EXPECT_GE(r.playerScore, r.targetScore3);
    }
}

}  // namespace
