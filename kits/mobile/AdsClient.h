#pragma once
// The ads client of one ad network: banner, interstitial (full-screen) and rewarded (full-screen, pays when
// watched to the end) formats, each loaded before it is shown. One backend per network is installed at a time:
// house ads on a desktop, a scripted one in tests. Every callback arrives on the main thread, never inside the
// call that requested it.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"

namespace mobile {

/// The two networks the game shows ads of.
enum class AdNetwork { Primary, Secondary };

/// Error codes of the ads clients.
enum AdErrorCode : int {
    kAdInternalError = 0,
    kAdInvalidRequest = 1,
    kAdNetworkError = 2,
    kAdNoFill = 3,
    kAdNotInitialised = 4,
};

struct AdError {
    int code = kAdInternalError;
    std::string message;
    /// The code and the message, as the logs show it: "Code 3: No ad to show".
    std::string FullText() const { return "Code " + std::to_string(code) + ": " + message; }
};

struct AdResult {
    bool success = false;
    AdError error;  ///< set on failure

    static AdResult Ok() { return {true, {}}; }
    static AdResult Failed(int code, std::string message) { return {false, {code, std::move(message)}}; }
};

/// How a rewarded ad ended: it could not be shown, the player closed it early, or it ran to the end.
enum class RewardedResult { Failed, Skipped, Finished };
const char* RewardedResultName(RewardedResult result);

class AdsClient {
public:
    using ResultCallback = std::function<void(const AdResult&)>;
    using ShowCallback = std::function<void()>;
    using RewardedCallback = std::function<void(RewardedResult)>;

    virtual ~AdsClient() = default;

    virtual void Initialise(ResultCallback done) = 0;
    virtual bool IsInitialised() const = 0;

    /// A banner stays loaded while it is shown and hidden again.
    virtual void LoadBanner(ResultCallback done) = 0;
    /// `shown` runs when the banner appears.
    virtual void ShowBanner(ShowCallback shown) = 0;
    virtual void HideBanner() = 0;
    virtual bool BannerReady() const = 0;

    /// A loaded interstitial is used up by showing it.
    virtual void LoadInterstitial(ResultCallback done) = 0;
    /// `closed` runs when the player has closed it; a request without a loaded interstitial shows nothing.
    virtual void ShowInterstitial(ShowCallback closed) = 0;
    virtual bool InterstitialReady() const = 0;

    virtual void LoadRewarded(ResultCallback done) = 0;
    /// `ended` runs when the ad has gone, with how it ended; Failed when none was loaded.
    virtual void ShowRewarded(RewardedCallback ended) = 0;
    virtual bool RewardedReady() const = 0;

    /// Raised with true when a full-screen ad starts covering the game and with false when it has gone.
    engine::OwnedEvent<AdsClient, bool> OnFullScreen;

    /// The installed client of a network, or nullptr when the game runs without one.
    static AdsClient* Current(AdNetwork network);
    /// Installs a client (nullptr removes it) and returns the one it replaces. Each runtime has its own.
    static std::unique_ptr<AdsClient> Install(AdNetwork network, std::unique_ptr<AdsClient> client);

protected:
    /// A client's way to raise OnFullScreen: true when its full-screen ad starts covering the game, false once gone.
    void AnnounceFullScreen(bool covering) const { OnFullScreen.Raise(covering); }
};

}  // namespace mobile
