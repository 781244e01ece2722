/*
 * Serves the game's own ads from a fixed list of creatives, with timing that runs only as Advance
 * is given seconds. Load, Initialise and ShowBanner put their answers in one queue that Advance
 * moves on; a load that fills puts a creative in its format's slot. A banner stays in its slot
 * while it shows, whereas an interstitial or rewarded ad is taken out into `showing`, which holds
 * one full-screen ad at a time from Open to Close. The input claim and the full-screen
 * announcements follow that same span. Initialise must have answered before a load is requested,
 * or that load fails.
 */
#include "kits/mobile/HouseAdsClient.h"

#include <algorithm>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace mobile {
namespace {
constexpr const char* kTag = "ads";

/// What closes a full-screen ad once its close button shows, as the button does.
bool CloseKeyWent() {
    using engine::Input;
    using engine::Key;
    using engine::PadButton;
    return Input::ClaimedKeyDown(Key::Escape) || Input::ClaimedKeyDown(Key::Return) ||
           Input::ClaimedKeyDown(Key::KeypadEnter) || Input::ClaimedKeyDown(Key::Space) ||
           Input::ClaimedPadButtonDown(PadButton::A) || Input::ClaimedPadButtonDown(PadButton::B) ||
           Input::ClaimedPadButtonDown(PadButton::Start);
}
}  // namespace

InterstitialPacing::InterstitialPacing(InterstitialCap capRules, std::function<AdAudience()> audienceNow, Clock now)
    : cap(capRules), audience(std::move(audienceNow)), clock(std::move(now)) {}

double InterstitialPacing::Now() const { return clock ? clock() : engine::Time::UnscaledSeconds(); }

// Checks run in a fixed order and the first that applies gives the reason, which ShowInterstitial
// only tests for being empty and logs. Before the first Shown there is no time to compare, so the
// gap does not apply. With a gap of 240 s and an ad shown at 100, a request at 339.5 is held back
// as "shown 239 s ago" and one at 340 passes.
std::string InterstitialPacing::HeldBack() const {
    // Without an audience callback the player counts as offline with no races finished, so the
    // default cap of three quiet races holds back every interstitial.
    const AdAudience who = audience ? audience() : AdAudience{};
    if (who.online && !cap.inOnlinePlay) return "online play";
    if (who.racesFinished < cap.quietRaces) return "a new player's first races";
    if (lastShown && Now() - *lastShown < cap.minimumGap)
        return "shown " + std::to_string(static_cast<long long>(std::floor(Now() - *lastShown))) + " s ago";
    return {};
}

void InterstitialPacing::Shown() { lastShown = Now(); }

HouseAdsClient::HouseAdsClient(engine::Runtime& runtime, HouseAdSettings tuning, std::vector<HouseAd> creatives,
                               std::shared_ptr<InterstitialPacing> cap)
    : engine::RuntimeSystem(runtime),
      settings(tuning),
      ads(std::move(creatives)),
      draws(tuning.seed),
      pacing(std::move(cap)) {}

// The claim goes with the runtime's input state; a client outliving an open ad must not leave it behind.
HouseAdsClient::~HouseAdsClient() {
    if (showing) engine::Input::Release(this);
}

// One cursor serves all formats, so a banner change also moves on what the next interstitial gets.
// The search makes one lap at most: with three creatives, nextAd at 2 and creative 2 not on offer,
// it returns creative 0 and leaves nextAd at 1. An empty list skips the loop, and with it the
// modulo by zero.
std::optional<HouseAd> HouseAdsClient::NextOnOffer() {
    for (std::size_t tried = 0; tried < ads.size(); ++tried) {
        const HouseAd& ad = ads[nextAd];
        nextAd = (nextAd + 1) % ads.size();
        if (OnOffer(ad)) return ad;
    }
    return std::nullopt;
}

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
    // Judged at the request: a load made before Initialise has answered fails even if that answer
    // arrives first.
    if (!initialised)
        result = AdResult::Failed(kAdNotInitialised, "The ads client is not initialised");
    else if (ads.empty() || !fills)
        result = AdResult::Failed(kAdNoFill, "No ad to show");
    answers.Later(settings.loadDelay, [this, format, result, done = std::move(done)]() mutable {
        // A load that failed at the request leaves the slot's earlier ad in place; one that filled
        // replaces it, with nothing if no creative is on offer by then.
        if (result.success) {
            // Picked when the answer comes, so it sells what is still for sale then.
            loaded[format] = NextOnOffer();
            if (!loaded[format]) result = AdResult::Failed(kAdNoFill, "No ad to show");
        }
        if (format == kBanner) bannerShownFor = 0.0;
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

// Turns "seconds until closable" into "seconds left when closable", as Advance compares against
// the countdown. A rewarded ad of 15 s with closeAfter 5 becomes closable at 10 s left; an
// interstitial with both at 5 s does so at 0.
void HouseAdsClient::Open(Format format, HouseAd ad, double length, double closeAfter) {
    showing = Showing{format, std::move(ad), length, closeAfter <= 0.0};
    closableAfter = length - closeAfter;
    engine::Input::Claim(this);
    AnnounceFullScreen(true);
}

void HouseAdsClient::ShowInterstitial(ShowCallback closed) {
    if (!loaded[kInterstitial] || showing) {
        engine::Log::Warning(kTag, "No interstitial to show");
        return;
    }
    if (pacing)
        if (const std::string reason = pacing->HeldBack(); !reason.empty()) {
            engine::Log::Info(kTag, "Interstitial held back: " + reason);
            return;
        }
    // The loaded creative may have been bought since, so it is swapped for another. If none is on
    // offer the slot stays empty and the return below comes before pacing is told, so no gap
    // starts for an ad that never opened.
    if (!OnOffer(*loaded[kInterstitial])) loaded[kInterstitial] = NextOnOffer();
    if (!loaded[kInterstitial]) return;
    if (pacing) pacing->Shown();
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
    // Unlike an interstitial, a rewarded ad still opens with its loaded creative when no other is
    // on offer, so the callback stored above gets its ending from Close.
    if (!OnOffer(*loaded[kRewarded]))
        if (std::optional<HouseAd> other = NextOnOffer()) loaded[kRewarded] = std::move(other);
    Open(Format::Rewarded, *std::exchange(loaded[kRewarded], std::nullopt), settings.rewardedLength,
         settings.rewardedSkipAfter);
}

bool HouseAdsClient::Close() {
    if (!showing || !showing->closable) return false;
    // The state is cleared and each callback moved out before it is called, so a callback can open
    // the next ad and store a new callback without this call wiping them.
    const Showing closed = *std::exchange(showing, std::nullopt);
    engine::Input::Release(this);
    AnnounceFullScreen(false);
    if (closed.format == Format::Interstitial) {
        if (auto done = std::exchange(interstitialClosed, nullptr)) done();
    } else if (auto done = std::exchange(rewardedEnded, nullptr)) {
        // Advance stops the countdown at exactly 0, so any time left means an early close: a 15 s
        // ad closed after 7 s has 8 s left and counts as skipped.
        done(closed.secondsLeft > 0.0 ? RewardedResult::Skipped : RewardedResult::Finished);
    }
    return true;
}

void HouseAdsClient::LateFrame() {
    // Before the countdown moves on: a key pressed this frame acts on the button the player saw.
    if (showing && showing->closable && CloseKeyWent()) Close();
    Advance(engine::Time::UnscaledDelta());
}

// Answers come last, so an ad opened or a banner line loaded from one of them starts with its full
// time instead of losing this step's seconds.
void HouseAdsClient::Advance(double seconds) {
    if (showing) {
        showing->secondsLeft = std::max(0.0, showing->secondsLeft - seconds);
        if (showing->secondsLeft <= closableAfter) showing->closable = true;
    }
    if (loaded[kBanner]) {
        // Counts while a banner is loaded, even when it is hidden or covered.
        bannerShownFor += seconds;
        // A line changes after its time, or at once when what it sells has been bought.
        if (bannerShownFor >= settings.bannerRotation || !OnOffer(*loaded[kBanner]))
            if (std::optional<HouseAd> next = NextOnOffer()) {
                loaded[kBanner] = std::move(next);
                bannerShownFor = 0.0;
            }
    }
    answers.Advance(seconds);
}

}  // namespace mobile
