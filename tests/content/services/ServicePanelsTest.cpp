#include "content/services/ServicePanelsBuilder.h"

#include <gtest/gtest.h>

#include "content/services/AchievementsPanel.h"
#include "content/services/AdPanel.h"
#include "content/services/LeaderboardPanel.h"
#include "content/services/PlatformServices.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "game/catalog/Achievements.h"
#include "game/profile/KestrowAPI.h"
#include "game/seams/RaceHooks.h"
#include "game/services/GMA_Manager.h"
#include "game/services/GP_Manager.h"
#include "kits/mobile/DesktopGamesServices.h"
#include "kits/mobile/HouseAdsClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RuntimeFixture.h"
#include "tests/support/TempDir.h"

namespace {

using content::AdPanel;
using engine::Inactive;

/// The desktop game's services as main starts them, on a save of their own, without a scene around them.
class ServicePanelsTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        ASSERT_TRUE(engine::PreferenceStore::Open(save));
        content::PlatformServiceSettings settings;
        settings.primaryAds.fillRate = 1.0;
        settings.interstitialCap.quietRaces = 0;  // a fresh save, played as if by a player of many races
        content::StartPlatformServices(runtime, save, settings);
        StepFrames(1);
        engine::SceneObject* root = runtime.PersistentScene().FindRoot("Platform Services");
        ASSERT_NE(root, nullptr);
        for (AdPanel* panel : root->FindComponentsInChildren<AdPanel>(Inactive::Include))
            if (panel->network == mobile::AdNetwork::Primary) ads = panel;
        ASSERT_NE(ads, nullptr);
        StepSeconds(3.0);  // initialised, loaded after the start delay
    }
    void TearDown() override {
        mobile::AdsClient::Install(mobile::AdNetwork::Primary, nullptr);
        mobile::AdsClient::Install(mobile::AdNetwork::Secondary, nullptr);
        mobile::GamesServices::Install(nullptr);
    }
    engine::Button& CloseButton() { return *ads->closeButton->FindComponent<engine::Button>(); }

    testing_support::LogCapture log;
    testing_support::TempDir dir;
    // Must stay declared after dir, because members are initialised in declaration order and this
    // path is built from it.
    std::filesystem::path save = dir / "prefs.sqlite";
    AdPanel* ads = nullptr;
};

TEST_F(ServicePanelsTest, TheBannerShowsOnceLoadedAndAFullScreenAdCoversIt) {
    ASSERT_TRUE(ads->banner.Alive());
    EXPECT_TRUE(ads->banner->ActiveSelf());
    EXPECT_FALSE(ads->bannerText->text.empty());
    EXPECT_FALSE(ads->fullScreen->ActiveSelf());

    // The race's finish asks for an interstitial: it covers the screen and cannot be closed for 5 s.
    game::RaceHooks::Current().showInterstitial();
    StepFrames(1);
    EXPECT_TRUE(ads->fullScreen->ActiveSelf());
    EXPECT_FALSE(ads->banner->ActiveSelf());
    EXPECT_FALSE(ads->closeButton->ActiveSelf());
    EXPECT_EQ(ads->countdown->text, "Ad closes in 5 s");
    StepSeconds(5.1);
    ASSERT_TRUE(ads->closeButton->ActiveSelf());
    CloseButton().PointerClick();
    StepFrames(1);
    EXPECT_FALSE(ads->fullScreen->ActiveSelf());
    EXPECT_TRUE(ads->banner->ActiveSelf());

    // Leaving the results asks again at once: the frequency cap holds it back.
    StepSeconds(3.0);
    game::RaceHooks::Current().showInterstitial();
    StepFrames(1);
    EXPECT_FALSE(ads->fullScreen->ActiveSelf());
    // Shown as the countdown began: 5 s on screen and 3 s since.
    EXPECT_TRUE(engine::Log::Contains("Interstitial held back: shown 8 s ago"));
}

TEST_F(ServicePanelsTest, ARewardedHouseAdPaysOnlyWhenWatchedToTheEnd) {
    // Starting from zero lets the checks below compare whole balances rather than differences.
    engine::PreferenceStore::SetInt("Currency", 0);
    game::GMA_Manager::Instance()->ShowRewardedInterstitial();
    StepSeconds(6.0);  // past the skip button's 5 s
    ASSERT_TRUE(ads->closeButton->ActiveSelf());
    CloseButton().PointerClick();
    StepFrames(2);
    EXPECT_EQ(game::KestrowAPI::GetCurrency(), 0) << "closed early";
    EXPECT_TRUE(engine::Log::Contains("Ads finished with result: Skipped"));

    // Showing an ad uses it up, so the second request has to wait for another to load.
    StepSeconds(2.0);  // the next one loaded
    game::GMA_Manager::Instance()->ShowRewardedInterstitial();
    // Just past the full 15 s of a rewarded ad. The first one was closed after 6 s: late enough
    // for the button, too early for the reward.
    StepSeconds(15.1);
    EXPECT_EQ(ads->countdown->text, "Reward earned");
    CloseButton().PointerClick();
    StepFrames(2);
    // The whole balance comes from this one ad, which also confirms that the skipped one added
    // nothing.
    EXPECT_EQ(game::KestrowAPI::GetCurrency(), 1000);
}

TEST_F(ServicePanelsTest, TheLeaderboardButtonOpensTheRankedPanelWithThePlayersRowMarked) {
    // The signed-in account is read through the desktop implementation, so the cast must succeed;
    // it gives null if another service, or none, is installed.
    auto* services = dynamic_cast<mobile::DesktopGamesServices*>(mobile::GamesServices::Current());
    ASSERT_NE(services, nullptr);
    ASSERT_TRUE(services->LastSignedInAccount()) << "signed in at the first start";
    const std::string player = services->LastSignedInAccount()->id;
    engine::PreferenceStore::SetInt("BestScore", 700);
    services->SubmitScore(game::GP_Manager::kLeaderboardId, 700, "");

    game::GP_Manager* manager = runtime.PersistentScene().FindActiveComponent<game::GP_Manager>();
    ASSERT_NE(manager, nullptr);
    manager->ShowLeaderBoardsUI();
    auto* panel = runtime.PersistentScene().FindActiveComponent<content::LeaderboardPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->panel->ActiveSelf());
    // One score is on this board, so the player takes the first row, the second stays hidden and
    // the note for an empty board does not show.
    EXPECT_TRUE(panel->rows[0].row->ActiveSelf());
    EXPECT_EQ(panel->rows[0].score->text, "700");
    EXPECT_EQ(panel->rows[0].plate->color, panel->playerColor);
    EXPECT_FALSE(panel->rows[1].row->ActiveSelf());
    EXPECT_FALSE(panel->emptyNote->ActiveSelf());
}

// Unlocked by the game's own mark; dated when the services recorded the unlock (made while signed in).
TEST_F(ServicePanelsTest, TheAchievementsPanelShowsEachEntryLockedOrUnlockedWithItsDate) {
    // Three entries are needed, one for each state: unlocked with a date, unlocked without one,
    // and locked.
    const auto catalogue = game::Achievements::Instance();
    ASSERT_TRUE(catalogue && catalogue->achievement.size() >= 3);
    const game::Achievement& online = catalogue->achievement[0];
    const game::Achievement& offline = catalogue->achievement[1];
    game::KestrowAPI::UnlockAchievement(online);  // signed in at the first start: the services date it
    auto* services = dynamic_cast<mobile::DesktopGamesServices*>(mobile::GamesServices::Current());
    ASSERT_TRUE(services && services->LastSignedInAccount());
    ASSERT_EQ(services->UnlockedAchievements().size(), 1u);
    // Writes the game's own mark directly and bypasses the services, so they hold no date for it.
    // The key must be this prefix followed by the exact achievement name.
    engine::PreferenceStore::SetInt("Achievement Unlocked: " + offline.achievementName, 1);  // unlocked while signed out

    auto* manager = runtime.PersistentScene().FindActiveComponent<game::GP_Manager>();
    manager->ShowAchievementsUI();
    auto* panel = runtime.PersistentScene().FindActiveComponent<content::AchievementsPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->panel->ActiveSelf());
    // Keeps the first ten characters, the date without the time. Index 0 is valid because exactly
    // one unlock was asserted above.
    const std::string unlockedOn = services->UnlockedAchievements()[0].unlockedAt.substr(0, 10);
    EXPECT_EQ(panel->rows[0].name->text, online.achievementName);
    EXPECT_EQ(panel->rows[0].state->text, "Unlocked " + unlockedOn);
    EXPECT_EQ(panel->rows[1].state->text, "Unlocked");
    EXPECT_EQ(panel->rows[2].state->text, "Locked");
    EXPECT_EQ(panel->rows[2].state->color, panel->lockedColor);
    // The index equals the number of entries, so it names the first row after the last one: with 3
    // entries, rows[3].
    EXPECT_EQ(panel->rows[catalogue->achievement.size()].row->ActiveSelf(), false) << "rows beyond the catalogue stay hidden";
}

// The id fills both text fields, so a test row needs just one string.
mobile::LeaderboardEntry Entry(int rank, std::string id, std::int64_t score) { return {rank, id, id, score}; }

TEST(LeaderboardRows, KeepThePlayerInView) {
    const std::vector<mobile::LeaderboardEntry> ranking = {Entry(1, "a", 90), Entry(2, "b", 80), Entry(3, "me", 70),
                                                           Entry(4, "c", 60)};
    struct Case {
        const char* what;
        std::string player;
        // How many rows the panel has room for, which may be fewer or more than the ranking holds.
        std::size_t rows;
        std::vector<std::string> shown;  // ids; the player's marked with '*'
    };
    const Case cases[] = {
        // The player is among the top rows: marked where they rank.
        {"in view", "me", 3, {"a", "b", "*me"}},
        // Below the rows shown: the last row shows the player instead.
        {"below", "me", 2, {"a", "*me"}},
        // Signed out or without a score: nobody is marked.
        {"not ranked", "zz", 2, {"a", "b"}},
        // More rows than players.
        {"short board", "c", 10, {"a", "b", "me", "*c"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        // Flattens each row to its id, with a star for the player, so that order, length and
        // marking are compared at once. With 2 rows and "me" ranked third, the top two would be a
        // and b; b gives way and the result is a, *me.
        for (const content::LeaderboardRow& row : content::VisibleRows(ranking, c.player, c.rows))
            shown.push_back((row.player ? "*" : "") + row.entry.playerId);
        EXPECT_EQ(shown, c.shown) << c.what;
    }
    // An empty ranking gives no rows even when a player is named, so no row is invented for
    // someone without a score.
    EXPECT_TRUE(content::VisibleRows({}, "me", 5).empty());
}

}  // namespace
