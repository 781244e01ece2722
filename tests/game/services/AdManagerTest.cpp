/*
 * Drives the ad managers of two networks against scripted clients and checks what they load, show,
 * log and pay. A test adds a manager and then alternates two things: stepping the clock past the
 * manager's start delay, and calling DeliverPending, which hands over the answers the client has
 * been holding back. Holding them back lets a test look at the state between a request and its
 * answer. Results are read from the client's counters, the log lines tagged ads, the stored
 * currency and the events of AdManager.
 */
#include "game/services/AdManager.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/SceneLoading.h"
#include "engine/core/Time.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/TextLabel.h"
#include "game/shared/InfoDisplayer.h"
#include "game/seams/MenuAds.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/StoredKeys.h"
#include "game/seams/RaceHooks.h"
#include "game/services/GMA_Manager.h"
#include "game/services/UA_Manager.h"
#include "kits/mobile/ScriptedAdsClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using mobile::AdResult;
using mobile::AdNetwork;
using mobile::RewardedResult;

class AdManagerTest : public testing_support::RuntimeFixture {
protected:
    // Tests that loop over cases call this again to get fresh clients, with counters at zero and
    // no scripted answers left over.
    void SetUp() override {
        for (AdNetwork network : {AdNetwork::Primary, AdNetwork::Secondary}) {
            // Install takes ownership, so the raw pointer is taken before the move and is only
            // good while that client stays installed.
            auto scripted = std::make_unique<mobile::ScriptedAdsClient>();
            (network == AdNetwork::Primary ? primary : secondary) = scripted.get();
            mobile::AdsClient::Install(network, std::move(scripted));
        }
    }
    // The registry and the installed clients are not part of the fixture object, so they are
    // emptied here to keep them out of the next test.
    void TearDown() override {
        engine::SceneRegistry::Clear();
        mobile::AdsClient::Install(AdNetwork::Primary, nullptr);
        mobile::AdsClient::Install(AdNetwork::Secondary, nullptr);
    }

    template <class Manager>
    Manager& Add(bool bannerAtStart = true) {
        auto& manager = Create("Ads").AddComponent<Manager>();
        // Set before the first frame, so that the manager already finds it when it starts.
        manager.showBannerAtStart = bannerAtStart;
        StepFrames(1);
        return manager;
    }
    /// Starts a manager and lets it reach its first loads, answered.
    template <class Manager>
    Manager& Started(mobile::ScriptedAdsClient& client, double startDelay, bool bannerAtStart = true) {
        Manager& manager = Add<Manager>(bannerAtStart);
        client.DeliverPending();  // initialised
        // The extra 0.05 s carries the clock just past the delay: with 1.0 the step is 1.05 s, and
        // the loads have been asked for but not yet answered.
        StepSeconds(startDelay + 0.05);
        client.DeliverPending();  // the three loads
        client.DeliverPending();  // the banner's appearance
        return manager;
    }
    game::InfoDisplayer& AddPopup() {
        auto& canvas = Create("Popup");
        auto& popup = canvas.AddComponent<game::InfoDisplayer>();
        auto& panel = canvas.CreateChild("Reward");
        popup.reward = &panel;
        popup.rewardDescText = &panel.AddComponent<engine::TextLabel>();
        panel.SetActive(false);
        StepFrames(1);
        return popup;
    }
    // Keeps only Info lines tagged ads, in the order they were logged, so a warning or another
    // tag's line cannot upset an exact comparison.
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const engine::LogLine& line : engine::Log::Lines())
            if (line.tag == "ads" && line.level == engine::LogLevel::Info) lines.push_back(line.message);
        return lines;
    }

    testing_support::MemoryPrefs prefs;
    testing_support::LogCapture log;
    mobile::ScriptedAdsClient* primary = nullptr;
    mobile::ScriptedAdsClient* secondary = nullptr;
};

TEST_F(AdManagerTest, AReadyClientLoadsEachFormatOnceAfterTheBindingsDelay) {
    struct Case {
        const char* what;
        bool primaryNetwork;
        double delay;  // (s)
    };
    for (const Case c : {Case{"primary", true, 1.0}, Case{"secondary", false, 3.0}}) {
        SetUp();
        mobile::ScriptedAdsClient& client = c.primaryNetwork ? *primary : *secondary;
        game::AdManager& manager = c.primaryNetwork ? static_cast<game::AdManager&>(Add<game::GMA_Manager>())
                                                    : static_cast<game::AdManager&>(Add<game::UA_Manager>());
        client.DeliverPending();
        EXPECT_TRUE(engine::Log::Contains("Advertesment platfrom is ready to be used.")) << c.what;
        // The two steps bracket the delay: for the primary, nothing is loaded after 0.9 s and each
        // format once after 1.05 s; for the secondary the limits are 2.9 s and 3.05 s.
        StepSeconds(c.delay - 0.1);
        EXPECT_EQ(client.bannerLoadRequests, 0) << c.what;
        StepSeconds(0.15);
        EXPECT_EQ(client.bannerLoadRequests, 1) << c.what;
        EXPECT_EQ(client.interstitialLoadRequests, 1) << c.what;
        EXPECT_EQ(client.rewardedLoadRequests, 1) << c.what;
        StepSeconds(10.0);
        EXPECT_EQ(client.bannerLoadRequests, 1) << c.what << ": the load routine runs once";
        runtime.DestroyNow(manager.Object());
        // Without this, the ready line of the first case would satisfy the check in the second.
        engine::Log::ClearMemory();
    }
}

TEST_F(AdManagerTest, AFailedInitialisationLoadsNothing) {
    primary->initResult = AdResult::Failed(mobile::kAdNetworkError, "No network");
    Add<game::GMA_Manager>();
    primary->DeliverPending();
    StepSeconds(5.0);
    // The comparison covers the whole list, so it also proves that the ready line was not logged.
    EXPECT_EQ(Lines(), std::vector<std::string>{"Failed to init Code 2: No network"});
    EXPECT_EQ(primary->bannerLoadRequests + primary->interstitialLoadRequests + primary->rewardedLoadRequests, 0);
}

TEST_F(AdManagerTest, LoadFailuresAreLoggedAndNotRetried) {
    primary->bannerLoads = {AdResult::Failed(mobile::kAdNoFill, "No fill")};
    primary->interstitialLoads = {AdResult::Failed(mobile::kAdNoFill, "No fill")};
    primary->rewardedLoads = {AdResult::Failed(mobile::kAdNetworkError, "Timed out")};
    Started<game::GMA_Manager>(*primary, 1.0);
    // The order is checked too: banner, interstitial, rewarded. The ready line stands first
    // because the client did initialise; only its loads fail.
    const std::vector<std::string> expected = {"Advertesment platfrom is ready to be used.",
                                               "Failed to load banner ads: No fill",
                                               "Failed to load NonRewardedAds: No fill",
                                               "Failed to load RewardedAds: Timed out"};
    EXPECT_EQ(Lines(), expected);
    StepSeconds(10.0);
    EXPECT_EQ(primary->interstitialLoadRequests, 1);
}

TEST_F(AdManagerTest, TheBannerShowsAtStartOnlyWhenAskedAndTheBindingsDifferWhenNoneIsLoaded) {
    // The start's load still happens with the flag off; the flag decides only whether the loaded
    // banner appears by itself.
    Started<game::GMA_Manager>(*primary, 1.0, /*bannerAtStart=*/false);
    EXPECT_TRUE(primary->BannerReady());
    EXPECT_FALSE(primary->bannerVisible) << "loaded but kept hidden";
    game::GMA_Manager::Instance()->ShowBanner();
    primary->DeliverPending();
    EXPECT_TRUE(primary->bannerVisible);
    EXPECT_EQ(Lines().back(), "Banner Appeared");
    game::GMA_Manager::Instance()->HideBanner();
    EXPECT_FALSE(primary->bannerVisible);

}

// No banner loaded when one is asked for: the primary network loads one, which then shows (the banner shows at
// start); the secondary network only logs.
TEST_F(AdManagerTest, ABannerAskedForBeforeItLoadedIsReloadedOnlyByThePrimaryNetwork) {
    // One failure is scripted per network, which the start's load uses up, so the reload below can
    // succeed.
    primary->bannerLoads = {AdResult::Failed(mobile::kAdNoFill, "No fill")};
    secondary->bannerLoads = {AdResult::Failed(mobile::kAdNoFill, "No fill")};
    game::AdManager& first = Started<game::GMA_Manager>(*primary, 1.0);
    game::AdManager& second = Started<game::UA_Manager>(*secondary, 3.0);
    engine::Log::ClearMemory();

    first.ShowBanner();
    second.ShowBanner();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Banner Not Loaded", "Banner Not Loaded"}));
    primary->DeliverPending();
    primary->DeliverPending();
    // Two requests: the failed one of the start and the one ShowBanner made.
    EXPECT_EQ(primary->bannerLoadRequests, 2);
    EXPECT_TRUE(primary->bannerVisible);
    EXPECT_EQ(secondary->bannerLoadRequests, 1);
    EXPECT_FALSE(secondary->bannerVisible);
}

// Each show request asks for the next interstitial at once, so a second request right after the first finds
// none ready and asks again.
TEST_F(AdManagerTest, InterstitialsReloadRightAfterEveryShowRequest) {
    game::GMA_Manager& manager = Started<game::GMA_Manager>(*primary, 1.0);
    engine::Log::ClearMemory();
    manager.ShowInterstitial();
    manager.ShowInterstitial();
    EXPECT_EQ(primary->interstitialsShown, 1);
    // One load from the start and one after each of the two show requests make 3, though only the
    // first request had an ad to show.
    EXPECT_EQ(primary->interstitialLoadRequests, 3);
    primary->DeliverPending();
    // Not Loaded comes first because the second request logs it on the spot, while the closing of
    // the first ad and both load answers wait for the delivery.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Non Rewarded Ads Not Loaded", "Non Rewarded Ads Closed",
                                                 "NonRewardedAds loaded", "NonRewardedAds loaded"}));

    // The race's finish and restart reach this manager's interstitial.
    ASSERT_TRUE(game::RaceHooks::Current().showInterstitial);
    game::RaceHooks::Current().showInterstitial();
    EXPECT_EQ(primary->interstitialsShown, 2);
}

// The menu reaches the managers through its hooks: the banner and the rewarded ad of the main network, each
// network's interstitial; once the managers are gone the menu skips the ads.
TEST_F(AdManagerTest, TheMenusAdsReachTheManagersWhileTheyLive) {
    game::GMA_Manager& gma = Started<game::GMA_Manager>(*primary, 1.0, /*bannerAtStart=*/false);
    game::UA_Manager& ua = Started<game::UA_Manager>(*secondary, 3.0, /*bannerAtStart=*/false);
    secondary->DeliverPending();  // the one shown at start closes
    // Held by reference, so the last check reads the hooks as they are after both managers are
    // gone.
    const game::MenuAds& menu = game::MenuAds::Current();
    ASSERT_TRUE(menu.gmaBanner && menu.gmaInterstitial && menu.gmaRewardedInterstitial && menu.uaInterstitial);
    const int secondaryShown = secondary->interstitialsShown;
    menu.gmaBanner();
    menu.gmaInterstitial();
    menu.gmaRewardedInterstitial();
    menu.uaInterstitial();  // none ready: it loads one, which this network shows as soon as it is in
    secondary->DeliverPending();
    EXPECT_EQ(primary->bannersShown, 1);
    EXPECT_EQ(primary->interstitialsShown, 1);
    EXPECT_EQ(primary->rewardedShown, 1);
    EXPECT_EQ(secondary->interstitialsShown, secondaryShown + 1);

    // Destroying a manager must also take back its hooks: a hook left set would call into an
    // object that no longer exists.
    engine::DestroyNow(gma.Object());
    engine::DestroyNow(ua.Object());
    EXPECT_FALSE(menu.gmaBanner || menu.gmaInterstitial || menu.gmaRewardedInterstitial || menu.uaInterstitial);
}

// The secondary network shows every interstitial it loads while showInterstitialAtStart is set, also the one
// loaded after a show: one request can show two in a row.
TEST_F(AdManagerTest, TheSecondaryNetworkShowsEachLoadedInterstitialAtOnce) {
    game::UA_Manager& manager = Started<game::UA_Manager>(*secondary, 3.0);
    EXPECT_EQ(secondary->interstitialsShown, 1) << "the start's load";
    secondary->DeliverPending();  // closed
    EXPECT_TRUE(engine::Log::Contains("Non Rewarded Ads Appeared"));
    manager.ShowInterstitial();  // none ready: logs and loads, and that load shows
    secondary->DeliverPending();
    EXPECT_EQ(secondary->interstitialsShown, 2);

    // With the flag off, a request that finds nothing ready still loads, but the new ad waits: the
    // shown count stays at 2 and the ad remains ready.
    manager.showInterstitialAtStart = false;
    manager.ShowInterstitial();
    secondary->DeliverPending();
    EXPECT_EQ(secondary->interstitialsShown, 2);
    EXPECT_TRUE(secondary->InterstitialReady());
}

// One row of the reward test: loaded, outcome and reportsPerShow script the client, while paid and
// shown are the results expected from it. When no ad is loaded, the test expects the result Failed
// in place of the row's outcome.
struct RewardCase {
    const char* what;
    bool loaded;             ///< an ad was ready when the player asked
    RewardedResult outcome;  ///< how the player left it
    int reportsPerShow;      ///< completions the network reports for one show
    std::int32_t paid;       ///< coins
    const char* shown;       ///< the pop-up's text
};

const RewardCase kRewardCases[] = {
    // Watched to the end: 1000 coins and the reward message.
    {.what = "finished", .loaded = true, .outcome = RewardedResult::Finished, .reportsPerShow = 1, .paid = 1000,
     .shown = "You have been rewarded by 1000 coins!"},
    // Closed early: nothing paid.
    {.what = "skipped", .loaded = true, .outcome = RewardedResult::Skipped, .reportsPerShow = 1, .paid = 0,
     .shown = "You have skipped rewarded video!"},
    // Nothing was loaded: the client reports a failure; nothing paid.
    {.what = "not loaded", .loaded = false, .outcome = RewardedResult::Finished, .reportsPerShow = 1, .paid = 0,
     .shown = "Something went wrong!"},
    // The network reports one completed ad twice: it pays once.
    {.what = "reported twice", .loaded = true, .outcome = RewardedResult::Finished, .reportsPerShow = 2,
     .paid = 1000, .shown = "You have been rewarded by 1000 coins!"},
};

TEST_F(AdManagerTest, ARewardedAdPaysOnlyWhenWatchedToTheEndAndOnlyOnce) {
    game::InfoDisplayer& popup = AddPopup();
    for (const RewardCase& c : kRewardCases) {
        SetUp();
        // Set anew for each row, so payments do not add up: a paid row ends at 50 + 1000 = 1050,
        // an unpaid one at 50.
        engine::PreferenceStore::SetInt("Currency", 50);
        if (!c.loaded) primary->rewardedLoads = {AdResult::Failed(mobile::kAdNoFill, "No fill")};
        primary->rewardedOutcome = c.outcome;
        primary->rewardedReportsPerShow = c.reportsPerShow;
        game::GMA_Manager& manager = Started<game::GMA_Manager>(*primary, 1.0);
        std::vector<std::string> order;
        // Records whether the panel was open at the moment of payment, which is how the test can
        // tell that the coins come before the pop-up. The connection is declared after order and
        // so is destroyed before the vector its handler writes to.
        engine::Connection coins = game::KestrowAPI::OnPlayerCoinsChanged.Connect([&](std::int32_t change) {
            order.push_back("coins " + std::to_string(change) + " shown=" + (popup.reward->ActiveSelf() ? "y" : "n"));
        });
        popup.rewardDescText->text.clear();
        engine::Log::ClearMemory();

        manager.ShowRewardedInterstitial();
        EXPECT_EQ(primary->rewardedLoadRequests, 2) << c.what << ": the next one is asked for at once";
        primary->DeliverPending();
        EXPECT_EQ(game::KestrowAPI::GetCurrency(), 50 + c.paid) << c.what;
        EXPECT_EQ(popup.rewardDescText->text, c.shown) << c.what;
        // A paid row has exactly one entry, also when the network reports the ad twice. An unpaid
        // row has none, so a change of zero coins must not be announced either.
        const std::vector<std::string> expectedOrder =
            c.paid ? std::vector<std::string>{"coins 1000 shown=n"} : std::vector<std::string>{};
        EXPECT_EQ(order, expectedOrder) << c.what << ": paid once, before the pop-up opened";
        const std::vector<std::string> lines = Lines();
        const std::string finished = std::string("Ads finished with result: ") +
                                     mobile::RewardedResultName(c.loaded ? c.outcome : RewardedResult::Failed);
        // The count of 1 holds for two reports as well: the repeated one must not leave a second
        // line.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), finished), 1) << c.what;
        // The next row needs its own manager, and one added while this one lives would remove
        // itself as a duplicate.
        runtime.DestroyNow(manager.Object());
    }
}

TEST_F(AdManagerTest, OneManagerPerNetworkKeepsItsLoadedAds) {
    game::GMA_Manager& first = Started<game::GMA_Manager>(*primary, 1.0);
    auto& again = Create("Ads again");
    again.AddComponent<game::GMA_Manager>();
    // A handle can still be asked about an object that is gone, while the reference again must not
    // be used after the frames below.
    const engine::Handle<engine::SceneObject> duplicate(again);
    StepFrames(2);
    EXPECT_EQ(game::GMA_Manager::Instance(), &first);
    EXPECT_FALSE(duplicate.Alive()) << "the duplicate removed itself";
    primary->DeliverPending();
    StepSeconds(5.0);
    EXPECT_EQ(primary->bannerLoadRequests, 1) << "no second initialisation or load routine";
    EXPECT_TRUE(primary->InterstitialReady());
}

/// A scene that holds both managers, as the menu scene does.
class SceneWithManagers : public engine::SceneRecipe {
public:
    void Build(engine::Scene& scene) override {
        scene.CreateObject("Primary Ads").AddComponent<game::GMA_Manager>();
        scene.CreateObject("Secondary Ads").AddComponent<game::UA_Manager>();
    }
};

// The first managers survive every load of their scene; the copies the scene brings again remove themselves,
// so the client is initialised once and its loaded ads stay.
TEST_F(AdManagerTest, LoadingTheManagersSceneAgainKeepsTheFirstManagers) {
    engine::SceneRegistry::Register(7, "With managers", [] { return std::make_unique<SceneWithManagers>(); });
    ASSERT_TRUE(runtime.LoadScene(7));
    StepFrames(1);
    game::GMA_Manager* first = game::GMA_Manager::Instance();
    game::UA_Manager* second = game::UA_Manager::Instance();
    ASSERT_TRUE(first && second);
    // Only the primary is taken through its initialisation and loads before the scene is loaded
    // again; the secondary gets its first delivery after the loop.
    primary->DeliverPending();
    StepSeconds(1.1);
    primary->DeliverPending();
    ASSERT_TRUE(primary->InterstitialReady());

    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(runtime.LoadScene(7));
        StepFrames(2);
        EXPECT_EQ(game::GMA_Manager::Instance(), first);
        EXPECT_EQ(game::UA_Manager::Instance(), second);
        // A null result also shows that the surviving manager does not belong to the newly loaded
        // scene, for it would be found there.
        EXPECT_EQ(runtime.ActiveScene().FindActiveComponent<game::GMA_Manager>(), nullptr) << "the copy removed itself";
    }
    primary->DeliverPending();
    secondary->DeliverPending();
    StepSeconds(5.0);
    EXPECT_EQ(primary->bannerLoadRequests, 1);
    EXPECT_TRUE(primary->InterstitialReady());
}

TEST_F(AdManagerTest, TurnedOffAdsShowNoBannerOrInterstitialButStillReward) {
    // Stored before the manager starts, so the banner at start is held back as well as the
    // requests made later.
    game::keys::Set(game::keys::AdsOff, true);
    game::GMA_Manager& manager = Started<game::GMA_Manager>(*primary, 1.0);
    EXPECT_FALSE(primary->bannerVisible);
    manager.ShowBanner();
    manager.ShowInterstitial();
    EXPECT_FALSE(primary->bannerVisible);
    EXPECT_EQ(primary->interstitialsShown, 0);
    manager.ShowRewardedInterstitial();
    primary->DeliverPending();
    EXPECT_EQ(game::KestrowAPI::GetCurrency(), 1000);
}

// The music mutes while a full-screen ad covers the game.
TEST_F(AdManagerTest, FullScreenAdsAreAnnouncedWhenTheyOpenAndClose) {
    std::vector<std::string> heard;
    engine::Connection opened = game::AdManager::OnFullScreenAdOpened.Connect([&] { heard.push_back("opened"); });
    engine::Connection closed = game::AdManager::OnFullScreenAdClosed.Connect([&] { heard.push_back("closed"); });
    game::GMA_Manager& manager = Started<game::GMA_Manager>(*primary, 1.0);
    // A scale other than 1 tells the two possible outcomes apart: the clock must end at the 1.0
    // asked for during the ad, not at the 0.5 from before it.
    engine::Time::SetScale(0.5f);
    manager.ShowInterstitial();
    EXPECT_EQ(heard, std::vector<std::string>{"opened"});
    EXPECT_EQ(engine::Time::Scale(), 0.0f) << "the game's clock stands still under a full-screen ad";
    engine::Time::SetScale(1.0f);  // a race starting under the ad resets the clock
    StepFrames(1);
    EXPECT_EQ(engine::Time::Scale(), 0.0f) << "still held";
    primary->DeliverPending();
    EXPECT_EQ(heard, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_EQ(engine::Time::Scale(), 1.0f) << "and runs on at the scale last asked for";
}

}  // namespace
