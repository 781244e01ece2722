#pragma once
// A stretch of track with its own drift speed limit: a trigger volume that carries the limit. The car's
// PlayerManager switches the race's limit when it enters one; the zone itself only holds data.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/RuntimeLocal.h"

namespace game {

class PlayerManager;

class NoDriftZone : public engine::Component {
public:
    engine::Handle<PlayerManager> player;  ///< not used by the race
    bool inZone = false;                   ///< not used by the race
    float playerSpeed = 0.0f;              ///< not used by the race
    float speedLimit = 70.0f;              ///< (km/h) the limit inside this zone

    /// Declared for listeners of zone changes; the race raises neither of them.
    static inline engine::RuntimeEvent<NoDriftZone, PlayerManager&, float> OnSpeedLimitEntered;
    static inline engine::RuntimeEvent<NoDriftZone, PlayerManager&> OnSpeedLimitExited;
};

}  // namespace game
