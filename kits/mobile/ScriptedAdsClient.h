#pragma once
// An ads client for tests: answers as scripted, holds every answer until DeliverPending (as a network would
// answer later), and records what the game asked of it.

#include <deque>
#include <vector>

#include "kits/mobile/AdsClient.h"

namespace mobile {

class ScriptedAdsClient final : public AdsClient {
public:
    // The script. Each load takes the front result of its format's queue; an empty queue fills.
    AdResult initResult = AdResult::Ok();
    std::deque<AdResult> bannerLoads;
    std::deque<AdResult> interstitialLoads;
    std::deque<AdResult> rewardedLoads;
    RewardedResult rewardedOutcome = RewardedResult::Finished;  ///< how a shown rewarded ad ends
    int rewardedReportsPerShow = 1;  ///< 2: the network reports the end of one rewarded ad twice

    // What the game did.
    int bannerLoadRequests = 0;
    int interstitialLoadRequests = 0;
    int rewardedLoadRequests = 0;
    int bannersShown = 0;
    int interstitialsShown = 0;
    int rewardedShown = 0;
    bool bannerVisible = false;

    /// Delivers the answers held so far; answers they cause wait for the next call.
    void DeliverPending();
    bool HasPending() const { return !pending.empty(); }

    void Initialise(ResultCallback done) override;
    bool IsInitialised() const override { return initialised; }
    void LoadBanner(ResultCallback done) override;
    void ShowBanner(ShowCallback shown) override;
    void HideBanner() override { bannerVisible = false; }
    bool BannerReady() const override { return bannerLoaded; }
    void LoadInterstitial(ResultCallback done) override;
    void ShowInterstitial(ShowCallback closed) override;
    bool InterstitialReady() const override { return interstitialLoaded; }
    void LoadRewarded(ResultCallback done) override;
    void ShowRewarded(RewardedCallback ended) override;
    bool RewardedReady() const override { return rewardedLoaded; }

private:
    void Load(std::deque<AdResult>& script, bool& loaded, ResultCallback done);
    std::vector<std::function<void()>> pending;
    bool initialised = false;
    bool bannerLoaded = false;
    bool interstitialLoaded = false;
    bool rewardedLoaded = false;
};

}  // namespace mobile
