#include "game/services/AdManager.h"

#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "game/shared/InfoDisplayer.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/StoredKeys.h"

namespace game {
namespace {

// A full-screen ad takes the whole screen, as a phone's ad takes the app: the game's clock stands still under
// it (the race clock, the countdown, the cars) and runs on from where it was when the last one closes.
struct ClockHold {
    int adsOpen = 0;
    float scaleBefore = 1.0f;
};
engine::RuntimeLocal<ClockHold> clockHold;

/// While an ad is open, whoever sets the clock's scale (a race starting under the ad) sets what it resumes at.
void KeepClockHeld() {
    ClockHold& hold = *clockHold;
    // A scale of 0 is left alone: saving it would replace the resume value with the hold itself,
    // and the clock would stay at 0 after the last ad closes.
    if (hold.adsOpen == 0 || engine::Time::Scale() == 0.0f) return;
    hold.scaleBefore = engine::Time::Scale();
    engine::Time::SetScale(0.0f);
}

// Example with two overlapping ads at scale 1: the first opening saves 1 and sets 0, the second
// raises the count to 2, the first close lowers it to 1 with the clock still at 0, and the second
// close restores 1. A close with no ad open is ignored, so the count cannot go negative.
void HoldGameClock(bool adOpened) {
    ClockHold& hold = *clockHold;
    if (adOpened) {
        // Only the step from 0 to 1 saves the scale; a second ad would read the 0 that the first
        // one set.
        if (hold.adsOpen++ == 0) hold.scaleBefore = engine::Time::Scale();
        engine::Time::SetScale(0.0f);
    } else if (hold.adsOpen > 0 && --hold.adsOpen == 0) {
        engine::Time::SetScale(hold.scaleBefore);
    }
}

constexpr std::string_view kTag = "ads";

/// Wraps a client callback so that it does nothing once the manager is gone (the client may answer late).
template <class Manager, class Body>
auto WhileAlive(Manager& manager, Body body) {
    // Captures a handle instead of the reference, because the callback can outlive the manager.
    // The live manager goes to body as its first argument, ahead of whatever the client reports.
    return [self = engine::Handle<Manager>(manager), body]<class... Args>(const Args&... args) {
        if (Manager* live = self.Get()) body(*live, args...);
    };
}

}  // namespace

bool AdManager::AdsTurnedOff() { return keys::Get(keys::AdsOff); }

void AdManager::OnCreate() {
    if (!ClaimInstance()) {
        // Set before Destroy, so that OnDestroy can tell this object from the manager that holds
        // the claim.
        duplicate = true;
        engine::Runtime::Current().Destroy(Object());
        return;
    }
    Object().KeepAcrossLoads();
}

void AdManager::OnDestroy() {
    // A duplicate claimed nothing; releasing here would disconnect the hooks that the surviving
    // manager had set.
    if (!duplicate) ReleaseInstance();
}

void AdManager::OnLateFrame() { KeepClockHeld(); }

void AdManager::OnFirstFrame() {
    if (duplicate) return;
    mobile::AdsClient* client = Client();
    if (!client) return;
    fullScreen = client->OnFullScreen.Connect([](bool open) {
        // The clock changes before the event is raised: handlers of an opening already see scale
        // 0, and handlers of a close see the restored scale unless another ad is still open.
        HoldGameClock(open);
        if (open && OnFullScreenAdOpened.HasHandlers()) OnFullScreenAdOpened.Raise();
        if (!open && OnFullScreenAdClosed.HasHandlers()) OnFullScreenAdClosed.Raise();
    });
    client->Initialise(WhileAlive(*this, [](AdManager& self, const mobile::AdResult& result) {
        if (!result.success) {
            engine::Log::Info(kTag, "Failed to init " + result.error.FullText());
            return;
        }
        engine::Log::Info(kTag, "Advertesment platfrom is ready to be used.");
        self.StartRoutine(self.LoadRoutine());
    }));
}

// Waits startDelay (1 s for the primary network, 3 s for the secondary), then looks the client up
// again instead of keeping a pointer across the wait. If it is gone or not initialised, nothing is
// loaded.
engine::Routine AdManager::LoadRoutine() {
    co_await engine::WaitSeconds(binding.startDelay);
    mobile::AdsClient* client = Client();
    if (!client || !client->IsInitialised()) co_return;
    LoadBanner();
    LoadInterstitial();
    LoadRewardedInterstitial();
}

// --- Banner ---------------------------------------------------------------------------------------------

void AdManager::LoadBanner() {
    mobile::AdsClient* client = Client();
    if (!client) return;
    client->LoadBanner(WhileAlive(*this, [](AdManager& self, const mobile::AdResult& result) {
        if (!result.success) {
            engine::Log::Info(kTag, "Failed to load banner ads: " + result.error.message);
            return;
        }
        engine::Log::Info(kTag, "Banner ad loaded");
        if (self.showBannerAtStart) self.ShowLoadedBanner();
    }));
}

void AdManager::ShowLoadedBanner() {
    // The option is read at the moment of showing, so ads are loaded even while it is on, and a
    // change counts from the next show.
    if (AdsTurnedOff()) return;
    if (mobile::AdsClient* client = Client()) client->ShowBanner([] { engine::Log::Info(kTag, "Banner Appeared"); });
}

void AdManager::ShowBanner() {
    mobile::AdsClient* client = Client();
    if (!client) return;
    // With no banner ready, this call shows nothing itself. A reload it requests shows the banner
    // on success only if showBannerAtStart is set.
    if (client->BannerReady()) return ShowLoadedBanner();
    engine::Log::Info(kTag, "Banner Not Loaded");
    if (binding.reloadBannerWhenNotReady) LoadBanner();
}

void AdManager::HideBanner() {
    if (mobile::AdsClient* client = Client()) client->HideBanner();
}

// --- Interstitial ---------------------------------------------------------------------------------------

void AdManager::LoadInterstitial() {
    mobile::AdsClient* client = Client();
    if (!client) return;
    client->LoadInterstitial(WhileAlive(*this, [](AdManager& self, const mobile::AdResult& result) {
        if (!result.success) {
            engine::Log::Info(kTag, "Failed to load NonRewardedAds: " + result.error.message);
            return;
        }
        engine::Log::Info(kTag, "NonRewardedAds loaded");
        // Shows through ShowLoadedInterstitial, which requests no further load. Calling
        // ShowInterstitial here would load again after every show and keep the ads coming.
        if (self.ShowsInterstitialWhenLoaded()) self.ShowLoadedInterstitial("Non Rewarded Ads Appeared");
    }));
}

void AdManager::ShowLoadedInterstitial(const char* shownLine) {
    if (AdsTurnedOff()) return;
    if (mobile::AdsClient* client = Client()) client->ShowInterstitial([shownLine] { engine::Log::Info(kTag, shownLine); });
}

void AdManager::ShowInterstitial() {
    mobile::AdsClient* client = Client();
    if (!client) return;
    // Either branch is followed by a load, so a request that finds nothing ready still prepares an
    // ad for a later one.
    if (client->InterstitialReady())
        ShowLoadedInterstitial("Non Rewarded Ads Closed");
    else
        engine::Log::Info(kTag, "Non Rewarded Ads Not Loaded");
    // The next one is asked for at once, not when this one closes.
    LoadInterstitial();
}

// --- Rewarded -------------------------------------------------------------------------------------------

void AdManager::LoadRewardedInterstitial() {
    mobile::AdsClient* client = Client();
    if (!client) return;
    // This callback only logs and uses nothing of the manager, so it needs no WhileAlive.
    client->LoadRewarded([](const mobile::AdResult& result) {
        if (result.success)
            engine::Log::Info(kTag, "RewardedAds loaded");
        else
            engine::Log::Info(kTag, "Failed to load RewardedAds: " + result.error.message);
    });
}

void AdManager::ShowRewardedInterstitial() {
    mobile::AdsClient* client = Client();
    if (!client) return;
    // A network may report the end of one ad more than once; only its first report counts, so one ad pays
    // at most once.
    auto reported = std::make_shared<bool>(false);
    client->ShowRewarded(WhileAlive(*this, [reported](AdManager& self, mobile::RewardedResult result) {
        // The flag is shared by every copy of this callback, while each ShowRewardedInterstitial
        // call makes a new one, so the next ad can pay again. If Finished is reported twice, the
        // first pays 1000 coins and the second only logs a warning; after a first Skipped, a later
        // Finished pays nothing.
        if (*reported) {
            engine::Log::Warning(kTag, std::string("A rewarded ad reported its end again (") +
                                           mobile::RewardedResultName(result) + "); it was counted once");
            return;
        }
        *reported = true;
        self.RewardedEnded(result);
    }));
    LoadRewardedInterstitial();
}

void AdManager::RewardedEnded(mobile::RewardedResult result) {
    // A scene without the pop-up still pays; only the message is skipped.
    const auto tell = [](const char* title, const char* text) {
        if (InfoDisplayer* popup = InfoDisplayer::Instance()) popup->ShowInfo(title, text, InfoType::Rewarded);
    };
    switch (result) {
        case mobile::RewardedResult::Failed: tell("Failed", "Something went wrong!"); break;
        case mobile::RewardedResult::Skipped: tell("Skipped", "You have skipped rewarded video!"); break;
        case mobile::RewardedResult::Finished:
            // Only this case pays, and it does so before the pop-up is looked up, so the coins do
            // not depend on it.
            KestrowAPI::AddCurrency(kReward);
            // The amount is written out in the text; change it together with kReward.
            tell("Rewarded", "You have been rewarded by 1000 coins!");
            break;
    }
    engine::Log::Info(kTag, std::string("Ads finished with result: ") + mobile::RewardedResultName(result));
}

}  // namespace game
