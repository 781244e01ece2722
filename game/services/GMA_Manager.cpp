#include "game/services/GMA_Manager.h"

#include "game/race/RaceHooks.h"

namespace game {

GMA_Manager::GMA_Manager() : AdManager(AdBinding{mobile::AdNetwork::Primary, 1.0, true}) {}

bool GMA_Manager::ClaimInstance() {
    if (GMA_Manager* live = Instance(); live && live != this) return false;
    *instance = engine::Handle<GMA_Manager>(this);
    // The race's finish and restart show this network's interstitial.
    RaceHooks::Current().showInterstitial = [] {
        if (GMA_Manager* manager = Instance()) manager->ShowInterstitial();
    };
    return true;
}

void GMA_Manager::ReleaseInstance() { RaceHooks::Current().showInterstitial = nullptr; }

}  // namespace game
