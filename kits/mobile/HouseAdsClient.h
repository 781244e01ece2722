#pragma once
// The ads client of a desktop computer: house ads for the game's own cars, tracks and paints. Loads answer
// after a delay and fill only at the configured rate, as a network's would; a full-screen ad runs a countdown
// in real time and the player closes it with a button that appears when it may be closed. The game's panels
// draw what Banner() and FullScreen() report and call Close() from their close button.

#include <cstdint>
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
};

struct HouseAdSettings {
    double fillRate = 0.9;             ///< share of loads that get an ad, 0..1
    double loadDelay = 1.5;            ///< (s, real time) from a load request to its answer
    double initialiseDelay = 0.25;     ///< (s, real time)
    double interstitialLength = 5.0;   ///< (s) before an interstitial's close button appears
    double rewardedLength = 15.0;      ///< (s) a rewarded ad runs; closed earlier it is skipped
    double rewardedSkipAfter = 5.0;    ///< (s) before a rewarded ad's close button appears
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

    HouseAdsClient(engine::Runtime& runtime, HouseAdSettings settings, std::vector<HouseAd> ads);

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

    /// Answers due loads and runs the countdown, by the frame's real time.
    void LateFrame() override;
    /// The same for `seconds` of real time; what LateFrame does each frame.
    void Advance(double seconds);

private:
    static constexpr std::size_t kBanner = 0, kInterstitial = 1, kRewarded = 2;
    void Load(std::size_t format, ResultCallback done);
    void Open(Format format, HouseAd ad, double length, double closableAfter);

    HouseAdSettings settings;
    std::vector<HouseAd> ads;
    std::mt19937_64 draws;
    std::size_t nextAd = 0;
    bool initialised = false;
    std::optional<HouseAd> loaded[3];
    bool bannerVisible = false;
    std::optional<Showing> showing;
    double closableAfter = 0.0;  ///< (s left on the countdown) when the close button appears
    ShowCallback interstitialClosed;
    RewardedCallback rewardedEnded;
    DelayedAnswers answers;
};

}  // namespace mobile
