#include "content/bot/QuickRace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/SceneCatalog.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/profile/PreferenceStoreX.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/vehicle/VehicleController.h"
#include "tests/support/CatalogueScenes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

class QuickRaceTest : public testing_support::RuntimeFixture {
protected:
    testing_support::CatalogueScenes scenes;

    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
    }

    testing_support::MemoryPrefs prefs;
    testing_support::LogCapture log;
    engine::PhysicsWorld physics{runtime};
};

// On real physics: the autopilot drifts the Harbour Loop for a minute and banks combos that the save then holds.
TEST_F(QuickRaceTest, TheAutopilotScoresInAOneMinuteRaceAndBanksCombos) {
    int combos = 0;
    int driftingFrames = 0;
    engine::Connection banked = game::PlayerManager::OnScoreAchieved.Connect([&](game::PlayerManager&) { ++combos; });
    // The clock is set just before the car spawns, so a one-minute race shortens both.
    engine::Connection shortRace = game::GameplayManager::OnPlayerSpawned.Connect([](game::PlayerManager&) {
        game::GameplayManager& race = *game::GameplayManager::Instance();
        race.targetTime = race.timer = 60.0f;
    });

    content::QuickRace bot(content::QuickRace::Driver::Autopilot, 2);
    bot.Begin(runtime);
    while (!bot.Finished() && engine::Time::Seconds() < 120.0) {
        StepFrames(1);
        bot.AfterFrame(runtime);
        if (auto* race = game::GameplayManager::Instance(); race && race->currentPlayerCar && race->currentPlayerCar->IsDrifting())
            ++driftingFrames;
    }
    ASSERT_TRUE(bot.Finished());
    const content::FinishLine& result = *bot.Result();
    std::printf("bot: %d combos, %.1f s drifting, %s\n", combos, driftingFrames / 60.0, result.ToJson().c_str());
    EXPECT_GE(combos, 2);
    EXPECT_GT(result.playerScore, 0.0f);
    EXPECT_GT(result.playerCoins, 0.0f);
    EXPECT_EQ(engine::PreferenceStore::GetInt("Currency"), static_cast<int>(result.playerCoins));
    EXPECT_EQ(game::PreferenceStoreX::GetIntArray("BestScores").size(), 1u);

    // The printed line is one JSON object keyed by the finish event's argument names.
    const auto json = nlohmann::json::parse(result.ToJson());
    for (const char* key : {"playerScore", "playerCoins", "targetScore1", "targetScore2", "targetScore3", "bestScore1",
                            "bestScore2", "bestScore3", "car", "track"})
        EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_EQ(json["car"], "Quillon");
    EXPECT_EQ(json["track"], 2);
}

// The bot takes the stored car through the menu when the player owns it, and car 0 when not.
TEST_F(QuickRaceTest, TheBotRacesTheStoredCarOnlyWhenItIsOwned) {
    struct Case {
        std::int32_t stored;
        const char* raced;
    } cases[] = {{1, "Dunemoth"},  // unlocked in the catalogue
                 {3, "Quillon"},   // for sale, not bought
                 {42, "Quillon"}};  // no such car
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        engine::PreferenceStore::SetInt("SelectedPlayerCarIndex", c.stored);
        std::string raced;
        int menuFrames = 0;
        engine::Connection spawned = game::GameplayManager::OnPlayerSpawned.Connect([&](game::PlayerManager& player) {
            raced = player.Object().FindComponent<vehicle::VehicleController>()->carTemplate->name;
        });
        content::QuickRace bot(content::QuickRace::Driver::Autopilot);
        bot.Begin(runtime);
        for (int i = 0; i < 600 && raced.empty(); ++i) {
            StepFrames(1);
            bot.AfterFrame(runtime);
            menuFrames += runtime.ActiveScene().BuildIndex() == 1 ? 1 : 0;
        }
        EXPECT_EQ(raced, c.raced);
        EXPECT_GT(menuFrames, 0) << "the bot went through the menu";
        EXPECT_TRUE(bot.Stuck().empty());
    }
}

}  // namespace
