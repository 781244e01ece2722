/*
 * Takes an ad client through loading, showing and closing banners, interstitials and rewarded ads
 * in simulated time. A load answers through its callback after the configured delay, and showing
 * an interstitial uses up the loaded one. A full-screen ad covers the banner and takes the input
 * until it becomes closable and is closed by Close or a key. Time moves through Advance on the
 * client or through runtime.Step, which drives the client as well. A pacing object, which several
 * clients can share, may hold an interstitial back without discarding it.
 */
#include "kits/mobile/HouseAdsClient.h"

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "tests/support/LogCapture.h"

namespace {

using mobile::AdResult;
using mobile::HouseAdsClient;
using mobile::HouseAdSettings;
using mobile::RewardedResult;

// The third member is a condition for offering the ad; left empty, as here, the ad is on offer at
// any time.
const std::vector<mobile::HouseAd> kAds = {{"New car", "The Vireo is in the garage", {}},
                                           {"New track", "Harbour Loop", {}}};

class HouseAdsClientTest : public ::testing::Test {
protected:
    // Returns an initialised client owned by the fixture. Each call replaces the previous client,
    // so references from an earlier call must not be used afterwards.
    HouseAdsClient& Make(HouseAdSettings settings, std::vector<mobile::HouseAd> creatives = kAds,
                         std::shared_ptr<mobile::InterstitialPacing> pacing = nullptr) {
        client = std::make_unique<HouseAdsClient>(runtime, settings, std::move(creatives), std::move(pacing));
        client->Initialise([&](const AdResult& r) { initialised = r.success; });
        // Initialising answers after a delay too, and loads made before that would fail.
        client->Advance(settings.initialiseDelay);
        EXPECT_TRUE(initialised);
        return *client;
    }
    /// Loads and waits for the answer; the result.
    template <class Load>
    AdResult LoadAndWait(Load load, double delay) {
        std::optional<AdResult> answer;
        load([&](const AdResult& r) { answer = r; });
        EXPECT_FALSE(answer) << "answered inside the request";
        // The delay is passed in two halves to catch an early answer: with 2.0 s there must be
        // none at 1.0 s and one at 2.0 s. Halving a double is exact, so the halves add up to the
        // full delay.
        client->Advance(delay * 0.5);
        EXPECT_FALSE(answer) << "answered before the load delay";
        client->Advance(delay * 0.5);
        EXPECT_TRUE(answer) << "not answered after the load delay";
        return answer.value_or(AdResult::Failed(-1, "no answer"));
    }

    testing_support::LogCapture log;
    // Declared before the client, so it is destroyed after it; the client is built on this
    // runtime.
    engine::Runtime runtime;
    std::unique_ptr<HouseAdsClient> client;
    bool initialised = false;
};

TEST_F(HouseAdsClientTest, LoadsAnswerAfterTheDelayAndFillAtTheConfiguredRate) {
    HouseAdSettings settings;
    settings.loadDelay = 2.0;
    settings.fillRate = 0.5;
    HouseAdsClient& ads = Make(settings);
    int filled = 0;
    constexpr int kLoads = 400;
    for (int i = 0; i < kLoads; ++i) {
        const AdResult result = LoadAndWait([&](auto done) { ads.LoadInterstitial(done); }, settings.loadDelay);
        if (result.success) {
            ++filled;
            EXPECT_TRUE(ads.InterstitialReady());
        } else {
            EXPECT_EQ(result.error.code, mobile::kAdNoFill);
            EXPECT_EQ(result.error.FullText(), "Code 3: No ad to show");
        }
    }
    // At a rate of 0.5 about 200 of the 400 loads should fill. The bounds of 160 and 240 lie four
    // standard deviations away for independent draws, so chance alone will rarely break them.
    EXPECT_GT(filled, kLoads * 4 / 10);
    EXPECT_LT(filled, kLoads * 6 / 10);

    // Never filling, and before initialisation: each load fails.
    HouseAdsClient never(runtime, {.fillRate = 0.0}, kAds);
    std::optional<AdResult> early;
    // Initialise was not called on this client, and that error takes precedence over the no-fill
    // that a rate of 0 would give.
    never.LoadBanner([&](const AdResult& r) { early = r; });
    never.Advance(10.0);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->error.code, mobile::kAdNotInitialised);
}

TEST_F(HouseAdsClientTest, AnInterstitialCoversTheGameUntilClosedAfterItsCountdown) {
    HouseAdSettings settings{.fillRate = 1.0, .interstitialLength = 5.0};
    HouseAdsClient& ads = Make(settings);
    std::vector<bool> fullScreen;
    // Records every change in order, so a missing, repeated or reversed signal shows up in the
    // vector comparisons.
    engine::Connection watch = ads.OnFullScreen.Connect([&](bool open) { fullScreen.push_back(open); });
    ASSERT_TRUE(LoadAndWait([&](auto done) { ads.LoadInterstitial(done); }, settings.loadDelay).success);
    ASSERT_TRUE(LoadAndWait([&](auto done) { ads.LoadBanner(done); }, settings.loadDelay).success);
    ads.ShowBanner(nullptr);
    EXPECT_TRUE(ads.Banner());

    int closed = 0;
    ads.ShowInterstitial([&] { ++closed; });
    EXPECT_FALSE(ads.InterstitialReady()) << "a shown interstitial is used up";
    ASSERT_TRUE(ads.FullScreen());
    EXPECT_FALSE(ads.Banner()) << "the full-screen ad covers the banner";
    EXPECT_EQ(fullScreen, std::vector<bool>{true});

    // 4.9 s and then 5.1 s lie on either side of the 5 s countdown, so the checks do not hang on
    // rounding at the exact moment.
    ads.Advance(4.9);
    EXPECT_FALSE(ads.FullScreen()->closable);
    EXPECT_FALSE(ads.Close()) << "closed before its close button appeared";
    ads.Advance(0.2);
    EXPECT_TRUE(ads.FullScreen()->closable);
    EXPECT_TRUE(ads.Close());
    EXPECT_FALSE(ads.FullScreen());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(fullScreen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ads.Banner()) << "the banner is back";

    // Nothing loaded: nothing shows.
    ads.ShowInterstitial([&] { ++closed; });
    EXPECT_FALSE(ads.FullScreen());
}

TEST_F(HouseAdsClientTest, ARewardedAdEndsSkippedWhenClosedEarlyAndFinishedWhenWatched) {
    struct Case {
        const char* what;
        double watched;  // (s) before the player closes
        // Without a value, the ad must still be on screen and no result may have been reported.
        std::optional<RewardedResult> expected;
    };
    const Case cases[] = {
        // The close button is not there yet: the ad stays.
        {"before the skip button", 2.0, std::nullopt},
        // Closed after the skip button appeared but before the end.
        {"skipped", 7.0, RewardedResult::Skipped},
        // Watched to the end.
        {"finished", 15.0, RewardedResult::Finished},
    };
    for (const Case& c : cases) {
        // With a skip button after 5 s and an end at 15 s, watching for 2 s leaves the ad open, 7
        // s counts as skipped and 15 s as finished.
        HouseAdSettings settings{.fillRate = 1.0, .rewardedLength = 15.0, .rewardedSkipAfter = 5.0};
        HouseAdsClient& ads = Make(settings);
        ASSERT_TRUE(LoadAndWait([&](auto done) { ads.LoadRewarded(done); }, settings.loadDelay).success) << c.what;
        std::vector<RewardedResult> ended;
        ads.ShowRewarded([&](RewardedResult r) { ended.push_back(r); });
        ads.Advance(c.watched);
        // The return value is not checked because in the first case the client has to refuse to
        // close.
        ads.Close();
        if (c.expected)
            EXPECT_EQ(ended, std::vector<RewardedResult>{*c.expected}) << c.what;
        else
            EXPECT_TRUE(ended.empty() && ads.FullScreen()) << c.what;
    }

    // Nothing loaded: the request ends Failed, on a later frame.
    HouseAdsClient& ads = Make({.fillRate = 1.0});
    std::vector<RewardedResult> ended;
    ads.ShowRewarded([&](RewardedResult r) { ended.push_back(r); });
    // The result must not arrive inside ShowRewarded, so a caller can finish its own work before
    // the callback runs.
    EXPECT_TRUE(ended.empty());
    runtime.Step(1.0f / 60.0f);  // the runtime drives the client
    EXPECT_EQ(ended, std::vector<RewardedResult>{RewardedResult::Failed});
}

TEST_F(HouseAdsClientTest, AFullScreenAdTakesTheKeysAndClosesOnTheUsualOnesOnceClosable) {
    using engine::Input;
    using engine::InputSimulator;
    using engine::Key;
    using engine::PadButton;
    struct Case {
        const char* what;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"Escape", [] { InputSimulator::KeyTap(Key::Escape); }},
        {"Enter", [] { InputSimulator::KeyTap(Key::Return); }},
        {"Space", [] { InputSimulator::KeyTap(Key::Space); }},
        {"the pad's A", [] { InputSimulator::PadButtonDown(1, PadButton::A); }},
        {"the pad's B", [] { InputSimulator::PadButtonDown(1, PadButton::B); }},
    };
    // The step comes before EndFrame so that the client sees the press while it still belongs to
    // the current frame.
    const auto frame = [&] {
        runtime.Step(1.0f / 60.0f);
        Input::EndFrame(1.0f / 60.0f);
    };
    for (const Case& c : cases) {
        // Input state is global, so each case starts by dropping what the previous one left, such
        // as the final Escape tap.
        Input::Reset();
        HouseAdSettings settings{.fillRate = 1.0, .interstitialLength = 5.0};
        HouseAdsClient& ads = Make(settings);
        ASSERT_TRUE(LoadAndWait([&](auto done) { ads.LoadInterstitial(done); }, settings.loadDelay).success);
        int closed = 0;
        ads.ShowInterstitial([&] { ++closed; });

        // Before the close button shows, the key neither closes the ad nor reaches the screen behind.
        c.press();
        // These reads come straight after the press, before any frame has run, so the ad must
        // already be holding the input back when the game asks.
        EXPECT_FALSE(Input::GetKeyDown(Key::Escape) || Input::GetButtonDown("Cancel") ||
                     Input::GetPadButtonDown(PadButton::B) || Input::AnyKeyDown())
            << c.what << " went through the ad";
        frame();
        EXPECT_TRUE(ads.FullScreen()) << c.what << " closed the ad before it may be closed";
        // Both pad buttons are released whichever case is running, so the second press counts as a
        // new one and not as a button still held.
        InputSimulator::PadButtonUp(1, PadButton::A);
        InputSimulator::PadButtonUp(1, PadButton::B);
        frame();

        // Goes past the 5 s countdown, after which the same key must close the ad while still
        // staying hidden from the game.
        ads.Advance(5.1);
        c.press();
        EXPECT_FALSE(Input::GetButtonDown("Submit") || Input::GetButtonDown("Cancel")) << c.what;
        frame();
        EXPECT_FALSE(ads.FullScreen()) << c.what << " did not close a closable ad";
        EXPECT_EQ(closed, 1) << c.what;
        // The claim on the input has to end with the ad, or the game would stay deaf to its keys.
        EXPECT_FALSE(Input::Claimed()) << c.what;

        // Once the ad has gone the keys are the game's again.
        InputSimulator::KeyTap(Key::Escape);
        EXPECT_TRUE(Input::GetKeyDown(Key::Escape)) << c.what;
    }
    // Removes the last case's Escape tap so that it cannot leak into another test.
    Input::Reset();
}

TEST_F(HouseAdsClientTest, AdsSellOnlyWhatIsOnOfferAndTheBannerLineChanges) {
    // The first ad's condition reads this by reference, so changing it later takes effect without
    // building a new client.
    bool carOwned = false;
    const std::vector<mobile::HouseAd> creatives = {
        {"The Dunemoth", "Yours for 6000 coins", [&] { return !carOwned; }},
        {"Drift the Harbour Loop", "Three stars to win", {}},
        {"New paint", "In the garage shop", {}},
    };
    HouseAdSettings settings{.fillRate = 1.0, .bannerRotation = 20.0};
    HouseAdsClient& ads = Make(settings, creatives);
    ASSERT_TRUE(LoadAndWait([&](auto done) { ads.LoadBanner(done); }, settings.loadDelay).success);
    ads.ShowBanner(nullptr);
    ASSERT_TRUE(ads.Banner());
    EXPECT_EQ(ads.Banner()->headline, "The Dunemoth");

    // Lines take turns: every creative comes up once in three turns.
    std::vector<std::string> lines;
    // The banner starts on the first line, so turns at 20, 40 and 60 s bring the second, the third
    // and then the first again.
    for (int turn = 0; turn < 3; ++turn) {
        ads.Advance(20.0);
        lines.push_back(ads.Banner()->headline);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Drift the Harbour Loop", "New paint", "The Dunemoth"}));

    // Bought while its line shows: the line goes at once, and the car is never sold again.
    carOwned = true;
    // A tenth of a second is far short of the 20 s turn, so the line can only have changed because
    // its condition failed.
    ads.Advance(0.1);
    EXPECT_EQ(ads.Banner()->headline, "Drift the Harbour Loop");
    // Twelve rounds give the car many chances to come back, both in the banner and in
    // interstitials. Each round loads afresh because the previous show used up its ad.
    for (int i = 0; i < 12; ++i) {
        ads.Advance(20.0);
        EXPECT_NE(ads.Banner()->headline, "The Dunemoth");
        ASSERT_TRUE(LoadAndWait([&](auto done) { ads.LoadInterstitial(done); }, settings.loadDelay).success);
        ads.ShowInterstitial(nullptr);
        ASSERT_TRUE(ads.FullScreen());
        EXPECT_NE(ads.FullScreen()->ad.headline, "The Dunemoth");
        ads.Advance(settings.interstitialLength);
        ASSERT_TRUE(ads.Close());
    }

    // Nothing left on offer: no fill.
    HouseAdsClient& only = Make(settings, {creatives[0]});
    EXPECT_EQ(LoadAndWait([&](auto done) { only.LoadInterstitial(done); }, settings.loadDelay).error.code, mobile::kAdNoFill);
}

TEST_F(HouseAdsClientTest, TheFrequencyCapHoldsInterstitialsBackForNewPlayersOnlineAndWithinTheGap) {
    double now = 0.0;
    mobile::AdAudience audience{.racesFinished = 0, .online = false};
    const mobile::InterstitialCap cap{.quietRaces = 3, .inOnlinePlay = false, .minimumGap = 240.0};
    // The pacing reads audience and clock through these functions at each query, so the steps
    // below can change both by plain assignment.
    auto pacing = std::make_shared<mobile::InterstitialPacing>(cap, [&] { return audience; }, [&] { return now; });
    HouseAdSettings settings{.fillRate = 1.0, .interstitialLength = 5.0};
    HouseAdsClient& ads = Make(settings, kAds, pacing);
    // Reports whether an interstitial appeared. It loads only when none is ready, since one held
    // back in an earlier step is still there to be shown.
    const auto tryShow = [&] {
        if (!ads.InterstitialReady()) {
            EXPECT_TRUE(LoadAndWait([&](auto done) { ads.LoadInterstitial(done); }, settings.loadDelay).success);
        }
        ads.ShowInterstitial(nullptr);
        // Taken before closing, because Close empties FullScreen.
        const bool shown = ads.FullScreen().has_value();
        if (shown) {
            // This moves the client's time but not the pacing clock, which reads the separate
            // variable, so the gaps between steps stay exact.
            ads.Advance(settings.interstitialLength);
            ads.Close();
        }
        return shown;
    };
    struct Step {
        const char* what;
        int races;
        bool online;
        double at;  // (s) on the clock
        bool shows;
        const char* heldBack;
    };
    // The show at 500 s starts the gap: 560 s is 60 s later and held back, while 740 s is exactly
    // 240 s later and allowed. The refused try at 560 s must not restart the gap, or only 180 s
    // would have passed by then. At 2000 s the gap is long over and online play alone blocks, and
    // that refusal starts no gap either, so 2001 s shows.
    const Step steps[] = {
        {"a new save's first race", 0, false, 0.0, false, "a new player's first races"},
        {"its third race", 2, false, 400.0, false, "a new player's first races"},
        {"after three races", 3, false, 500.0, true, ""},
        {"a minute later", 3, false, 560.0, false, "shown 60 s ago"},
        {"the gap has passed", 4, false, 740.0, true, ""},
        {"online, long after", 9, true, 2000.0, false, "online play"},
        {"back offline", 9, false, 2001.0, true, ""},
    };
    for (const Step& step : steps) {
        audience = {step.races, step.online};
        now = step.at;
        // Asked before the attempt, because a successful show starts a new gap and would change
        // the answer.
        EXPECT_EQ(pacing->HeldBack(), step.heldBack) << step.what;
        EXPECT_EQ(tryShow(), step.shows) << step.what;
        if (!step.shows) {
            EXPECT_TRUE(ads.InterstitialReady()) << step.what << ": a held-back ad stays loaded";
        }
    }
    // The networks share one cap: right after one network's interstitial the other's is held back too.
    HouseAdsClient other(runtime, settings, kAds, pacing);
    other.Initialise(nullptr);
    other.Advance(settings.initialiseDelay);
    other.LoadInterstitial(nullptr);
    other.Advance(settings.loadDelay);
    // Makes sure an ad is loaded, so that its absence below is due to the cap and not to having
    // nothing to show.
    ASSERT_TRUE(other.InterstitialReady());
    other.ShowInterstitial(nullptr);
    EXPECT_FALSE(other.FullScreen()) << "the other network ignored the shared cap";
}

}  // namespace
