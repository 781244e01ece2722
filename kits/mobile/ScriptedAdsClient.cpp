/*
 * Turns each request into a closure in `pending` and runs the closures in request order when
 * DeliverPending is called. A load's result is fixed when it is requested, while initResult and
 * rewardedOutcome are read at delivery and can still be changed in between. A full-screen ad is
 * announced as open inside the show call and as closed at delivery, so it stays open between the
 * two.
 */
#include "kits/mobile/ScriptedAdsClient.h"

namespace mobile {

void ScriptedAdsClient::DeliverPending() {
    // Taken out first because callbacks may add to `pending`, which would invalidate the loop's
    // iterators if it ran over that vector directly.
    auto due = std::move(pending);
    pending.clear();
    for (auto& deliver : due) deliver();
}

void ScriptedAdsClient::Initialise(ResultCallback done) {
    pending.push_back([this, done = std::move(done)] {
        initialised = initResult.success;
        if (done) done(initResult);
    });
}

void ScriptedAdsClient::Load(std::deque<AdResult>& script, bool& loaded, ResultCallback done) {
    AdResult result = AdResult::Ok();
    if (!script.empty()) {
        result = script.front();
        script.pop_front();
    }
    // Comes after the script is read, so a load made before initialisation still uses up its
    // scripted result.
    if (!initialised) result = AdResult::Failed(kAdNotInitialised, "The ads client is not initialised");
    // `loaded` refers to one of the client's own flags, so the closure must not outlive the
    // client. A failed result leaves an ad loaded earlier ready.
    pending.push_back([&loaded, result, done = std::move(done)] {
        if (result.success) loaded = true;
        if (done) done(result);
    });
}

void ScriptedAdsClient::LoadBanner(ResultCallback done) {
    ++bannerLoadRequests;
    Load(bannerLoads, bannerLoaded, std::move(done));
}

void ScriptedAdsClient::LoadInterstitial(ResultCallback done) {
    ++interstitialLoadRequests;
    Load(interstitialLoads, interstitialLoaded, std::move(done));
}

void ScriptedAdsClient::LoadRewarded(ResultCallback done) {
    ++rewardedLoadRequests;
    Load(rewardedLoads, rewardedLoaded, std::move(done));
}

void ScriptedAdsClient::ShowBanner(ShowCallback shown) {
    if (!bannerLoaded) return;
    ++bannersShown;
    bannerVisible = true;
    pending.push_back([shown = std::move(shown)] {
        if (shown) shown();
    });
}

void ScriptedAdsClient::ShowInterstitial(ShowCallback closed) {
    if (!interstitialLoaded) return;
    interstitialLoaded = false;
    ++interstitialsShown;
    AnnounceFullScreen(true);
    pending.push_back([this, closed = std::move(closed)] {
        AnnounceFullScreen(false);
        if (closed) closed();
    });
}

void ScriptedAdsClient::ShowRewarded(RewardedCallback ended) {
    // Remembered for the closure, because the flag is cleared at once and a later load may set it
    // again before delivery.
    const bool shows = rewardedLoaded;
    rewardedLoaded = false;
    if (shows) {
        ++rewardedShown;
        AnnounceFullScreen(true);
    }
    pending.push_back([this, shows, ended = std::move(ended)] {
        if (!shows) {
            if (ended) ended(RewardedResult::Failed);
            return;
        }
        AnnounceFullScreen(false);
        // The callback is called in place, not moved from, so it can report more than once; a
        // count of 0 closes the ad without reporting.
        for (int i = 0; i < rewardedReportsPerShow; ++i)
            if (ended) ended(rewardedOutcome);
    });
}

}  // namespace mobile
