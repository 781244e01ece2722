/*
 * Exercises the client that shows the game's own ads: loading, covering the game, and ending. Time
 * is moved by hand with Advance, so delays, countdowns and skip buttons can be checked just before
 * and just after they fall due. The client has to be initialised before a load can succeed, and a
 * full-screen ad has to be loaded before it can be shown. The fixture keeps one client at a time
 * and a helper that loads and waits.
 */
#include "kits/mobile/HouseAdsClient.h"

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "tests/support/LogCapture.h"

namespace {

using mobile::AdResult;
using mobile::HouseAdsClient;
using mobile::HouseAdSettings;
using mobile::RewardedResult;

const std::vector<mobile::HouseAd> kAds = {{"New car", "The Vireo is in the garage"}, {"New track", "Harbour Loop"}};

class HouseAdsClientTest : public ::testing::Test {
protected:
    // Each call replaces the fixture's client, so a reference from an earlier call is no longer
    // valid. The client comes back initialised, because the delay has already been run through.
    HouseAdsClient& Make(HouseAdSettings settings) {
        client = std::make_unique<HouseAdsClient>(runtime, settings, kAds);
        client->Initialise([&](const AdResult& r) { initialised = r.success; });
        client->Advance(settings.initialiseDelay);
        EXPECT_TRUE(initialised);
        return *client;
    }
    /// Loads and waits for the answer; the result.
    template <class Load>
    AdResult LoadAndWait(Load load, double delay) {
        // The wait is split in two halves to check both sides of the delay: with 2 s, nothing may
        // arrive at 1 s and the answer must be there at 2 s.
        std::optional<AdResult> answer;
        load([&](const AdResult& r) { answer = r; });
        EXPECT_FALSE(answer) << "answered inside the request";
        client->Advance(delay * 0.5);
        EXPECT_FALSE(answer) << "answered before the load delay";
        client->Advance(delay * 0.5);
        EXPECT_TRUE(answer) << "not answered after the load delay";
        return answer.value_or(AdResult::Failed(-1, "no answer"));
    }

    testing_support::LogCapture log;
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
    // At a rate of 0.5 about 200 of 400 loads fill. The bounds of 160 and 240 lie four standard
    // deviations (10 each) away, so a fair draw very rarely falls outside, while a rate ignored
    // altogether gives 0 or 400.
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
    EXPECT_GT(filled, kLoads * 4 / 10);
    EXPECT_LT(filled, kLoads * 6 / 10);

    // Never filling, and before initialisation: each load fails.
    HouseAdsClient never(runtime, {.fillRate = 0.0}, kAds);
    std::optional<AdResult> early;
    never.LoadBanner([&](const AdResult& r) { early = r; });
    // Even with a fill rate of 0 the error is the missing initialisation and not "no fill", so
    // that check comes first. The wait is generous because only the kind of answer matters here.
    never.Advance(10.0);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->error.code, mobile::kAdNotInitialised);
}

TEST_F(HouseAdsClientTest, AnInterstitialCoversTheGameUntilClosedAfterItsCountdown) {
    HouseAdSettings settings{.fillRate = 1.0, .interstitialLength = 5.0};
    HouseAdsClient& ads = Make(settings);
    std::vector<bool> fullScreen;
    engine::Connection watch = ads.OnFullScreen.Connect([&](bool open) { fullScreen.push_back(open); });
    ASSERT_TRUE(LoadAndWait([&](auto done) { ads.LoadInterstitial(done); }, settings.loadDelay).success);
    // The banner is on screen before the interstitial opens, so the test can see it covered and
    // then restored without another ShowBanner.
    ASSERT_TRUE(LoadAndWait([&](auto done) { ads.LoadBanner(done); }, settings.loadDelay).success);
    ads.ShowBanner(nullptr);
    EXPECT_TRUE(ads.Banner());

    int closed = 0;
    ads.ShowInterstitial([&] { ++closed; });
    EXPECT_FALSE(ads.InterstitialReady()) << "a shown interstitial is used up";
    ASSERT_TRUE(ads.FullScreen());
    EXPECT_FALSE(ads.Banner()) << "the full-screen ad covers the banner";
    EXPECT_EQ(fullScreen, std::vector<bool>{true});

    // 4.9 s and then 0.2 s more fall on either side of the 5 s countdown. Before it ends, Close
    // returns false and changes nothing.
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
        std::optional<RewardedResult> expected;
    };
    // The close button comes after 5 s and the ad ends at 15 s, so 2 s is too early, 7 s falls
    // between the two, and 15 s is exactly the end.
    const Case cases[] = {
        // The close button is not there yet: the ad stays.
        {"before the skip button", 2.0, std::nullopt},
        // Closed after the skip button appeared but before the end.
        {"skipped", 7.0, RewardedResult::Skipped},
        // Watched to the end.
        {"finished", 15.0, RewardedResult::Finished},
    };
    for (const Case& c : cases) {
        HouseAdSettings settings{.fillRate = 1.0, .rewardedLength = 15.0, .rewardedSkipAfter = 5.0};
        // A new client for each case also clears away the ad that the first case leaves open.
        HouseAdsClient& ads = Make(settings);
        ASSERT_TRUE(LoadAndWait([&](auto done) { ads.LoadRewarded(done); }, settings.loadDelay).success) << c.what;
        // Endings are collected in a list, so a result reported twice would show up as well as a
        // wrong one.
        std::vector<RewardedResult> ended;
        ads.ShowRewarded([&](RewardedResult r) { ended.push_back(r); });
        ads.Advance(c.watched);
        // The return value is left out on purpose of the check: in the first case the close is
        // refused, and the branches below judge the outcome.
        ads.Close();
        if (c.expected)
            EXPECT_EQ(ended, std::vector<RewardedResult>{*c.expected}) << c.what;
        else
            EXPECT_TRUE(ended.empty() && ads.FullScreen()) << c.what;
    }

    // Nothing loaded: the request ends Failed, on a later frame.
    HouseAdsClient& ads = Make({.fillRate = 1.0});
    std::vector<RewardedResult> ended;
    // The failure is not reported inside the call, so a caller may finish its own work before its
    // callback runs.
    ads.ShowRewarded([&](RewardedResult r) { ended.push_back(r); });
    EXPECT_TRUE(ended.empty());
    runtime.Step(1.0f / 60.0f);  // the runtime drives the client
    EXPECT_EQ(ended, std::vector<RewardedResult>{RewardedResult::Failed});
}

}  // namespace
