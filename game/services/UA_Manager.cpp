#include "game/services/UA_Manager.h"

#include "game/seams/MenuAds.h"

namespace game {

UA_Manager::UA_Manager() : AdManager(AdBinding{mobile::AdNetwork::Secondary, 3.0, false}) {}

bool UA_Manager::ClaimInstance() {
    if (UA_Manager* live = Instance(); live && live != this) return false;
    *instance = engine::Handle<UA_Manager>(this);
    // The menu shows this network's interstitial when it is entered again after a race.
    MenuAds::Current().uaInterstitial = [] {
        if (UA_Manager* manager = Instance()) manager->ShowInterstitial();
    };
    return true;
}

void UA_Manager::ReleaseInstance() { MenuAds::Current().uaInterstitial = nullptr; }

}  // namespace game
