/*
 * Exercises the player's balance, the achievement unlocks and the lists of owned items through
 * KestrowAPI's static calls, against a save held in memory and a scripted games service. The cases
 * seed keys through PreferenceStore, call the API, then compare what the store, the coin event,
 * the log, the pop-up and the service's record of sent unlocks show. SetUp has to install the
 * service and load the achievement catalogue first, because the cases pick entries by position.
 */
#include "game/profile/KestrowAPI.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/shared/InfoDisplayer.h"
#include "game/catalog/PlayerCars.h"
#include "kits/mobile/ScriptedGamesServices.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::PreferenceStore;
using game::KestrowAPI;

class KestrowAPITest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        // The raw pointer is taken before the move: Install receives the ownership, while the
        // tests still need to set the account and read the sent unlocks. Use it only until
        // TearDown replaces the service.
        auto scripted = std::make_unique<mobile::ScriptedGamesServices>();
        services = scripted.get();
        mobile::GamesServices::Install(std::move(scripted));
        catalogue = game::Achievements::Instance();
        ASSERT_NE(catalogue, nullptr);
        // The cases index the catalogue up to entry 9, so fewer than ten entries would read past
        // its end.
        ASSERT_GE(catalogue->achievement.size(), 10u);
    }
    void TearDown() override { mobile::GamesServices::Install(nullptr); }

    game::InfoDisplayer& AddPopup() {
        auto& canvas = Create("Canvas");
        auto& popup = canvas.AddComponent<game::InfoDisplayer>();
        auto& panel = canvas.CreateChild("Reward");
        popup.reward = &panel;
        popup.rewardDescText = &panel.AddComponent<engine::TextLabel>();
        // The panel starts hidden, so a test that later finds it active knows that the unlock
        // showed it.
        panel.SetActive(false);
        StepFrames(1);
        return popup;
    }
    const game::Achievement& Entry(std::size_t index) const { return catalogue->achievement[index]; }
    void SignIn() { services->account = mobile::PlayerAccount{"id", "Driver", ""}; }

    testing_support::MemoryPrefs prefs;
    testing_support::LogCapture log;
    mobile::ScriptedGamesServices* services = nullptr;
    std::shared_ptr<const game::Achievements> catalogue;
};

// A second game process on the same save paid or spent since this one loaded it: the change applies to the
// balance the file holds, not to the one loaded at start.
TEST_F(KestrowAPITest, BalanceChangesApplyToWhatAnotherProcessStored) {
    PreferenceStore::SetInt("Currency", 100);
    engine::MemoryPreferenceBackend other(prefs.contents);
    // This write reaches the shared contents without passing through PreferenceStore, which last
    // set 100. 400 - 50 gives the expected 350; spending from the older balance would give 50.
    ASSERT_TRUE(other.Write("Currency", std::int32_t{400}));
    KestrowAPI::ConsumeCurrency(50);
    EXPECT_EQ(std::get<std::int32_t>(prefs.contents->entries.at("Currency")), 350);
    EXPECT_EQ(KestrowAPI::GetCurrency(), 350);
}

TEST_F(KestrowAPITest, BalanceChangesAreStoredBeforeTheEventReportsTheSignedChange) {
    std::vector<std::pair<int, int>> seen;  // (change, balance the handler read)
    engine::Connection connection =
        KestrowAPI::OnPlayerCoinsChanged.Connect([&](int change) { seen.emplace_back(change, KestrowAPI::GetCurrency()); });

    KestrowAPI::AddCurrency(1000);
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 1000);
    // Spending more than is held is not refused: 100 - 250 leaves -150, and the handler, which
    // reads the balance during the event, already sees it. The later 50 brings it to -100.
    PreferenceStore::SetInt("Currency", 100);
    KestrowAPI::ConsumeCurrency(250);
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), -150);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1000, 1000}, {-250, -150}}));

    connection.Disconnect();
    KestrowAPI::AddCurrency(50);  // nobody listening: the store still changes
    EXPECT_EQ(KestrowAPI::GetCurrency(), -100);
}

TEST_F(KestrowAPITest, BalanceStopsAtTheLimitsOfItsThirtyTwoBits) {
    // Ten below the maximum plus 1000 would overflow a signed 32-bit int, so the balance must stop
    // at the limit instead of wrapping. The second half checks the same at the bottom.
    PreferenceStore::SetInt("Currency", std::numeric_limits<std::int32_t>::max() - 10);
    KestrowAPI::AddCurrency(1000);
    EXPECT_EQ(KestrowAPI::GetCurrency(), std::numeric_limits<std::int32_t>::max());
    PreferenceStore::SetInt("Currency", std::numeric_limits<std::int32_t>::min() + 10);
    KestrowAPI::ConsumeCurrency(1000);
    EXPECT_EQ(KestrowAPI::GetCurrency(), std::numeric_limits<std::int32_t>::min());
}

TEST_F(KestrowAPITest, FirstUnlockLogsShowsStoresAndSendsAndEveryLaterOneDoesNothing) {
    auto& popup = AddPopup();
    SignIn();
    const game::Achievement& entry = Entry(5);

    KestrowAPI::UnlockAchievement(entry);
    const std::string mark = "Achievement Unlocked: " + entry.achievementName;
    EXPECT_EQ(engine::Log::Messages(), (std::vector<std::string>{mark}));
    EXPECT_TRUE(popup.reward->ActiveSelf());
    EXPECT_EQ(popup.rewardDescText->text, entry.achievementName);
    EXPECT_EQ(PreferenceStore::GetInt(mark), 1);
    EXPECT_EQ(services->unlocked, (std::vector<std::string>{entry.achievementIDGP}));

    // The pop-up has hidden itself by now, and the log is emptied, so a repeated unlock would
    // leave a visible trace. The two calls name the same entry, once directly and once by index.
    StepSeconds(3.0);
    ASSERT_FALSE(popup.reward->ActiveSelf());
    engine::Log::ClearMemory();
    KestrowAPI::UnlockAchievement(entry, 7);
    KestrowAPI::UnlockAchievementAt(5);
    EXPECT_FALSE(popup.reward->ActiveSelf());
    EXPECT_TRUE(engine::Log::Messages().empty());
    EXPECT_EQ(services->unlocked.size(), 1u);
}

TEST_F(KestrowAPITest, UnlockWhileSignedOutStaysOnTheDeviceEvenThroughTheSweep) {
    const game::Achievement& entry = Entry(2);
    KestrowAPI::UnlockAchievement(entry);  // no pop-up in this scene: still stored and logged
    EXPECT_TRUE(PreferenceStore::HasKey("Achievement Unlocked: " + entry.achievementName));
    EXPECT_TRUE(engine::Log::Contains("Achievement Unlocked: " + entry.achievementName));

    SignIn();
    // This is the mark the sweep looks for. The signed-out unlock already stored the entry as
    // unlocked, so the sweep sends nothing although an account is now present.
    PreferenceStore::SetInt(entry.achievementName, 1);
    KestrowAPI::CheckAllAchievements();
    EXPECT_TRUE(services->unlocked.empty());
}

TEST_F(KestrowAPITest, SweepUnlocksEntriesWhoseNameIsAStoredKey) {
    SignIn();
    // Only the key's presence counts: a text and the int 0 both unlock their entries, while
    // entries 1 to 8, which have no key, stay locked.
    PreferenceStore::SetString(Entry(0).achievementName, "anything");
    PreferenceStore::SetInt(Entry(9).achievementName, 0);
    KestrowAPI::CheckAllAchievements();
    EXPECT_EQ(services->unlocked, (std::vector<std::string>{Entry(0).achievementIDGP, Entry(9).achievementIDGP}));
    for (std::size_t i = 1; i < 9; ++i) EXPECT_FALSE(PreferenceStore::HasKey("Achievement Unlocked: " + Entry(i).achievementName));
}

TEST_F(KestrowAPITest, UnlockedListsReadOnlyTheirOwnRanges) {
    // Color 9 and wheels 0 and 49 lie at the edges of the listed ranges; color 10 and wheel 50 are
    // the first ones outside.
    PreferenceStore::SetInt("OwnedColor9", 1);
    PreferenceStore::SetInt("OwnedColor10", 1);
    PreferenceStore::SetInt("OwnedWheel0", 1);
    PreferenceStore::SetInt("OwnedWheel49", 1);
    PreferenceStore::SetInt("OwnedWheel50", 1);
    EXPECT_EQ(KestrowAPI::GetUnlockedPaints(), (std::vector<std::string>{"OwnedColor9"}));
    EXPECT_EQ(KestrowAPI::GetUnlockedWheels(), (std::vector<std::string>{"OwnedWheel0", "OwnedWheel49"}));

    const auto cars = game::PlayerCars::Instance();
    ASSERT_NE(cars, nullptr);
    const std::string second = cars->playerCars.at(1).CarName() + "Owned";
    PreferenceStore::SetInt(second, 1);
    // It has the right suffix but matches no catalogue car, so a list built by searching the keys
    // for "Owned" would fail here.
    PreferenceStore::SetInt("NotACarOwned", 1);
    EXPECT_EQ(KestrowAPI::GetUnlockedVehicles(), (std::vector<std::string>{second}));
}

TEST_F(KestrowAPITest, UnknownIndexIsLoggedAndIgnored) {
    // An index equal to the size is the first one past the end.
    KestrowAPI::UnlockAchievementAt(catalogue->achievement.size());
    EXPECT_FALSE(engine::Log::Messages(engine::LogLevel::Error).empty());
}

}  // namespace
