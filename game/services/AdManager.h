#pragma once
// What both ad managers do, each bound to one ad network: initialise the network's client before the first
// frame, load one banner, interstitial and rewarded ad shortly after it is ready, show and hide them for the
// menus and the race, and pay for a rewarded ad watched to the end. The two bindings differ only in the
// AdBinding they pass (GMA_Manager.h, UA_Manager.h). Each lives for the whole run: the first one created
// survives scene loads and any later one removes itself.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/RuntimeLocal.h"
#include "kits/mobile/AdsClient.h"

namespace game {

struct AdBinding {
    mobile::AdNetwork network = mobile::AdNetwork::Primary;
    double startDelay = 1.0;                 ///< (s, scaled) from a ready client to the first loads
    bool reloadBannerWhenNotReady = false;   ///< a show request that finds no banner loads one
};

class AdManager : public engine::Component {
public:
    /// Coins paid for a rewarded ad watched to the end.
    static constexpr std::int32_t kReward = 1000;

    /// Raised when a full-screen ad of either network starts covering the game, and when it has gone; the
    /// music mutes in between.
    static inline engine::RuntimeEvent<AdManager> OnFullScreenAdOpened;
    static inline engine::RuntimeEvent<AdManager> OnFullScreenAdClosed;

    /// Show the banner as soon as a banner load succeeds.
    bool showBannerAtStart = true;

    void LoadBanner();
    void ShowBanner();
    void HideBanner();
    void LoadInterstitial();
    /// Shows the loaded interstitial, then loads the next one at once.
    void ShowInterstitial();
    void LoadRewardedInterstitial();
    /// Shows a rewarded ad, then loads the next one at once; the client's answer decides the pop-up and the pay.
    void ShowRewardedInterstitial();

    /// True when the player turned banners and interstitials off in the options (keys::AdsOff).
    static bool AdsTurnedOff();

protected:
    explicit AdManager(AdBinding binding) : binding(binding) {}

    /// Makes this the binding's instance; false when a live one exists already.
    virtual bool ClaimInstance() = 0;
    virtual void ReleaseInstance() {}
    /// Whether a successful interstitial load shows it at once.
    virtual bool ShowsInterstitialWhenLoaded() const { return false; }

    void OnCreate() override;
    void OnFirstFrame() override;
    /// Keeps the clock still while a full-screen ad is open, also against a scene that resets it meanwhile.
    void OnLateFrame() override;
    void OnDestroy() override;

private:
    mobile::AdsClient* Client() const { return mobile::AdsClient::Current(binding.network); }
    engine::Routine LoadRoutine();
    void ShowLoadedBanner();
    void ShowLoadedInterstitial(const char* appearedLine);
    void RewardedEnded(mobile::RewardedResult result);

    AdBinding binding;
    bool duplicate = false;
    engine::Connection fullScreen;
};

}  // namespace game
