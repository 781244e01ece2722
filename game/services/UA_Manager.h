#pragma once
// The ad manager of the secondary network: the interstitial of every main-menu start but the first. A banner
// it finds not loaded stays away, and, while showInterstitialAtStart is set, every interstitial it loads is
// shown at once.

#include "engine/core/Handle.h"
#include "game/services/AdManager.h"

namespace game {

class UA_Manager final : public AdManager {
public:
    UA_Manager();

    /// The one live manager of this network, or nullptr.
    static UA_Manager* Instance() { return instance->Get(); }

    /// Show the interstitial as soon as an interstitial load succeeds (every load, also those after a show).
    bool showInterstitialAtStart = true;

protected:
    bool ClaimInstance() override;
    void ReleaseInstance() override;
    bool ShowsInterstitialWhenLoaded() const override { return showInterstitialAtStart; }

private:
    static inline engine::RuntimeLocal<engine::Handle<UA_Manager>> instance;
};

}  // namespace game
