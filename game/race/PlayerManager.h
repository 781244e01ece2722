#pragma once
// The scoring component every player car carries: turns the vehicle's drift state into a drift combo with a
// timer, a multiplier and a grace period, banks it into the run's points and coins, wipes it on a hard crash,
// switches the race's speed limit in zones and unlocks the driving achievements.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/physics/PhysicsEvents.h"

namespace engine {
class RigidBody;
}
namespace vehicle {
class VehicleController;
}

namespace game {

class PlayerManager : public engine::Component, public engine::CollisionListener, public engine::TriggerListener {
public:
    /// The vehicle controller on the same object, found on creation: speed, drifting flag, player control.
    engine::Handle<vehicle::VehicleController> carController;

    float totalDriftPoints = 0.0f;    ///< points banked in this run
    float currentDriftPoints = 0.0f;  ///< the running combo, not yet banked
    std::int32_t currentCoins = 0;    ///< coins earned by banked combos in this run
    std::int32_t currentMP = 1;       ///< combo multiplier
    float driftingTime = 0.0f;        ///< (s) drift timer, 0 .. driftTime + kGraceSeconds after each frame
    bool canScore = true;             ///< cleared by the race controller at the finish
    float speed = 0.0f;               ///< (km/h) the vehicle's speed as of this frame

    /// How long a full drift timer keeps the combo alive after the drift ends. (s)
    static constexpr float kGraceSeconds = 1.5f;

    float lastBankedPoints = 0.0f;    ///< what the last banked combo added to totalDriftPoints

    /// Raised with the car whose combo was just banked; handlers still read the multiplier of that combo.
    static inline engine::RuntimeEvent<PlayerManager, PlayerManager&> OnScoreAchieved;
    /// Raised with the car and the points of the combo a crash or a reset just wiped, none of them banked.
    static inline engine::RuntimeEvent<PlayerManager, PlayerManager&, float> OnComboLost;

    /// The next multiplier a combo climbs to and the combo points (the band's start) that reach it.
    struct NextMultiplier {
        std::int32_t multiplier = 0;  ///< 0: the combo is at the top multiplier
        float atPoints = 0.0f;
    };
    /// What comes after `multiplier` as the combo grows.
    static NextMultiplier After(std::int32_t multiplier);

    /// Wipes the running combo without banking it (OnComboLost when there was one).
    void LoseCombo();

    /// A crash against anything but the road or a prop wipes the running combo.
    void OnCollisionEnter(const engine::Collision& collision) override;
    /// Entering a speed-limit zone sets the race's limit to the zone's.
    void OnTriggerEnter(engine::Collider& other) override;
    /// Leaving any trigger volume restores the scene's default limit.
    void OnTriggerExit(engine::Collider& other) override;
    /// The restore rule; the argument is not used.
    void NoDriftZone_OnRedZoneExited(PlayerManager& player);

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    void UpdateMultiplier();
    void UnlockAchievements() const;
    void PlayCrashSound();

    engine::Handle<engine::RigidBody> rigid;
};

}  // namespace game
