#pragma once
// The ads client of a desktop computer: house ads for the game's own cars, tracks and paints. Loads answer
// after a delay and fill only at the configured rate, as a network's would; a full-screen ad runs a countdown
// in real time and the player closes it with a button that appears when it may be closed. The game's panels
// draw what Banner() and FullScreen() report and call Close() from their close button; the keys and pads are the
// ad's while it covers the game (Escape, Enter, Space or a pad's A, B or Start close it once it may be closed).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/RuntimeSystem.h"
#include "kits/mobile/AdsClient.h"
#include "kits/mobile/DelayedAnswers.h"

namespace mobile {

/// One creative: what the panel shows.
struct HouseAd {
    std::string headline;  ///< e.g. "New car in the garage"
    std::string text;
    /// Whether it has something to sell now (a car the player owns is not sold); empty: always.
    std::function<bool()> onOffer;
};

/// The frequency cap on interstitials, as an ad network applies one: a show request it holds back shows nothing
/// and keeps the loaded ad for a later request. Rewarded ads are asked for by the player and never held back.
struct InterstitialCap {
    int quietRaces = 3;          ///< races a new save finishes before its first interstitial
    bool inOnlinePlay = false;   ///< whether interstitials show while the player plays online
    double minimumGap = 240.0;   ///< (s, real time) from one interstitial to the next
};

/// What the cap is judged on, asked at each show request.
struct AdAudience {
    int racesFinished = 0;  ///< by this save
    bool online = false;    ///< the player plays online now
};

/// The cap shared by every network's client, so that together they keep to it.
class InterstitialPacing {
public:
    using Clock = std::function<double()>;  ///< (s, real time)

    /// `clock` empty: the runtime's unscaled seconds.
    InterstitialPacing(InterstitialCap cap, std::function<AdAudience()> audience, Clock clock = {});

    /// Why an interstitial may not show now ("online play", "a new player's first races", "shown N s ago"), or
    /// empty when it may.
    std::string HeldBack() const;
    /// An interstitial has just been shown.
    void Shown();

    const InterstitialCap& Cap() const { return cap; }

private:
    double Now() const;

    InterstitialCap cap;
    std::function<AdAudience()> audience;
    Clock clock;
    std::optional<double> lastShown;  ///< (s on the clock)
};

struct HouseAdSettings {
    double fillRate = 0.9;             ///< share of loads that get an ad, 0..1
    double loadDelay = 1.5;            ///< (s, real time) from a load request to its answer
    double initialiseDelay = 0.25;     ///< (s, real time)
    double interstitialLength = 5.0;   ///< (s) before an interstitial's close button appears
    double rewardedLength = 15.0;      ///< (s) a rewarded ad runs; closed earlier it is skipped
    double rewardedSkipAfter = 5.0;    ///< (s) before a rewarded ad's close button appears
    double bannerRotation = 20.0;      ///< (s, real time) a banner line stays before the next one
    std::uint64_t seed = 1;            ///< of the fill draws, so a run can be repeated
};

class HouseAdsClient final : public AdsClient, public engine::RuntimeSystem {
public:
    enum class Format { Banner, Interstitial, Rewarded };

    /// A full-screen ad on screen.
    struct Showing {
        Format format = Format::Interstitial;
        HouseAd ad;
        double secondsLeft = 0.0;  ///< (s) of the countdown
        bool closable = false;     ///< the close button is shown
    };

    /// `pacing` empty: interstitials are never held back.
    HouseAdsClient(engine::Runtime& runtime, HouseAdSettings settings, std::vector<HouseAd> ads,
                   std::shared_ptr<InterstitialPacing> pacing = nullptr);
    ~HouseAdsClient() override;

    void Initialise(ResultCallback done) override;
    bool IsInitialised() const override { return initialised; }
    void LoadBanner(ResultCallback done) override;
    void ShowBanner(ShowCallback shown) override;
    void HideBanner() override { bannerVisible = false; }
    bool BannerReady() const override { return loaded[kBanner].has_value(); }
    void LoadInterstitial(ResultCallback done) override;
    void ShowInterstitial(ShowCallback closed) override;
    bool InterstitialReady() const override { return loaded[kInterstitial].has_value(); }
    void LoadRewarded(ResultCallback done) override;
    void ShowRewarded(RewardedCallback ended) override;
    bool RewardedReady() const override { return loaded[kRewarded].has_value(); }

    /// The banner on screen, if one is.
    std::optional<HouseAd> Banner() const;
    /// The full-screen ad on screen, if one is.
    const std::optional<Showing>& FullScreen() const { return showing; }
    /// The close button: closes the full-screen ad when its button is shown. False when it may not be closed.
    bool Close();

    /// Answers due loads and runs the countdown, by the frame's real time; the close keys close a closable ad.
    void LateFrame() override;
    /// The same for `seconds` of real time; what LateFrame does each frame.
    void Advance(double seconds);

private:
    static constexpr std::size_t kBanner = 0, kInterstitial = 1, kRewarded = 2;
    void Load(std::size_t format, ResultCallback done);
    void Open(Format format, HouseAd ad, double length, double closableAfter);
    /// The next creative with something to sell, in turn; nothing when none has.
    std::optional<HouseAd> NextOnOffer();
    static bool OnOffer(const HouseAd& ad) { return !ad.onOffer || ad.onOffer(); }

    HouseAdSettings settings;
    std::vector<HouseAd> ads;
    std::mt19937_64 draws;
    std::size_t nextAd = 0;
    bool initialised = false;
    std::optional<HouseAd> loaded[3];
    bool bannerVisible = false;
    std::optional<Showing> showing;
    double bannerShownFor = 0.0;  ///< (s) of the current banner line
    std::shared_ptr<InterstitialPacing> pacing;
    double closableAfter = 0.0;  ///< (s left on the countdown) when the close button appears
    ShowCallback interstitialClosed;
    RewardedCallback rewardedEnded;
    DelayedAnswers answers;
};

}  // namespace mobile
