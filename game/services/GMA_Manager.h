#pragma once
// The ad manager of the primary network: the menu's banner and rewarded button, and the interstitials of a
// track opening, a race finish and a restart.

#include "engine/core/Handle.h"
#include "game/services/AdManager.h"

namespace game {

class GMA_Manager final : public AdManager {
public:
    GMA_Manager();

    /// The one live manager of this network, or nullptr.
    static GMA_Manager* Instance() { return instance->Get(); }

protected:
    bool ClaimInstance() override;
    void ReleaseInstance() override;

private:
    static inline engine::RuntimeLocal<engine::Handle<GMA_Manager>> instance;
};

}  // namespace game
