#include "game/services/GMA_Manager.h"

#include "game/seams/RaceHooks.h"
#include "game/seams/MenuAds.h"

namespace game {

GMA_Manager::GMA_Manager() : AdManager(AdBinding{mobile::AdNetwork::Primary, 1.0, true}) {}

bool GMA_Manager::ClaimInstance() {
    if (GMA_Manager* live = Instance(); live && live != this) return false;
    *instance = engine::Handle<GMA_Manager>(this);
    // The race's finish and restart show this network's interstitial; the menu its banner, its interstitial
    // when a track is opened and its rewarded ad behind the coins button.
    const auto show = [](void (AdManager::*format)()) {
        return [format] {
            if (GMA_Manager* manager = Instance()) (manager->*format)();
        };
    };
    RaceHooks::Current().showInterstitial = show(&AdManager::ShowInterstitial);
    MenuAds& menu = MenuAds::Current();
    menu.gmaInterstitial = show(&AdManager::ShowInterstitial);
    menu.gmaBanner = show(&AdManager::ShowBanner);
    menu.gmaRewardedInterstitial = show(&AdManager::ShowRewardedInterstitial);
    return true;
}

void GMA_Manager::ReleaseInstance() {
    RaceHooks::Current().showInterstitial = nullptr;
    MenuAds& menu = MenuAds::Current();
    menu.gmaInterstitial = nullptr;
    menu.gmaBanner = nullptr;
    menu.gmaRewardedInterstitial = nullptr;
}

}  // namespace game
