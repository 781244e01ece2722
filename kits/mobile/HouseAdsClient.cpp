#include "kits/mobile/HouseAdsClient.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace mobile {
namespace {
constexpr const char* kTag = "ads";
}

HouseAdsClient::HouseAdsClient(engine::Runtime& runtime, HouseAdSettings tuning, std::vector<HouseAd> creatives)
    : engine::RuntimeSystem(runtime), settings(tuning), ads(std::move(creatives)), draws(tuning.seed) {}

void HouseAdsClient::Initialise(ResultCallback done) {
    answers.Later(settings.initialiseDelay, [this, done = std::move(done)] {
        initialised = true;
        if (done) done(AdResult::Ok());
    });
}

void HouseAdsClient::Load(std::size_t format, ResultCallback done) {
    // Drawn when asked, so the order of requests alone decides which fill.
    const bool fills = std::uniform_real_distribution<double>(0.0, 1.0)(draws) < settings.fillRate;
    AdResult result = AdResult::Ok();
    if (!initialised)
        result = AdResult::Failed(kAdNotInitialised, "The ads client is not initialised");
    else if (ads.empty() || !fills)
        result = AdResult::Failed(kAdNoFill, "No ad to show");
    answers.Later(settings.loadDelay, [this, format, result, done = std::move(done)] {
        if (result.success) {
            loaded[format] = ads[nextAd];
            nextAd = (nextAd + 1) % ads.size();
        }
        if (done) done(result);
    });
}

void HouseAdsClient::LoadBanner(ResultCallback done) { Load(kBanner, std::move(done)); }
void HouseAdsClient::LoadInterstitial(ResultCallback done) { Load(kInterstitial, std::move(done)); }
void HouseAdsClient::LoadRewarded(ResultCallback done) { Load(kRewarded, std::move(done)); }

void HouseAdsClient::ShowBanner(ShowCallback shown) {
    if (!loaded[kBanner]) return;
    bannerVisible = true;
    answers.Later(0.0, [shown = std::move(shown)] {
        if (shown) shown();
    });
}

std::optional<HouseAd> HouseAdsClient::Banner() const {
    // A full-screen ad covers the banner.
    if (!bannerVisible || showing) return std::nullopt;
    return loaded[kBanner];
}

void HouseAdsClient::Open(Format format, HouseAd ad, double length, double closeAfter) {
    showing = Showing{format, std::move(ad), length, closeAfter <= 0.0};
    closableAfter = length - closeAfter;
    AnnounceFullScreen(true);
}

void HouseAdsClient::ShowInterstitial(ShowCallback closed) {
    if (!loaded[kInterstitial] || showing) {
        engine::Log::Warning(kTag, "No interstitial to show");
        return;
    }
    interstitialClosed = std::move(closed);
    Open(Format::Interstitial, *std::exchange(loaded[kInterstitial], std::nullopt), settings.interstitialLength,
         settings.interstitialLength);
}

void HouseAdsClient::ShowRewarded(RewardedCallback ended) {
    if (!loaded[kRewarded] || showing) {
        answers.Later(0.0, [ended = std::move(ended)] {
            if (ended) ended(RewardedResult::Failed);
        });
        return;
    }
    rewardedEnded = std::move(ended);
    Open(Format::Rewarded, *std::exchange(loaded[kRewarded], std::nullopt), settings.rewardedLength,
         settings.rewardedSkipAfter);
}

bool HouseAdsClient::Close() {
    if (!showing || !showing->closable) return false;
    const Showing closed = *std::exchange(showing, std::nullopt);
    AnnounceFullScreen(false);
    if (closed.format == Format::Interstitial) {
        if (auto done = std::exchange(interstitialClosed, nullptr)) done();
    } else if (auto done = std::exchange(rewardedEnded, nullptr)) {
        done(closed.secondsLeft > 0.0 ? RewardedResult::Skipped : RewardedResult::Finished);
    }
    return true;
}

void HouseAdsClient::LateFrame() { Advance(engine::Time::UnscaledDelta()); }

void HouseAdsClient::Advance(double seconds) {
    if (showing) {
        showing->secondsLeft = std::max(0.0, showing->secondsLeft - seconds);
        if (showing->secondsLeft <= closableAfter) showing->closable = true;
    }
    answers.Advance(seconds);
}

}  // namespace mobile
