#pragma once
// Takes a traffic car the player's car ran into off the scene of the crash: `delay` seconds of game time after
// the contact (the wreck stays where it was hit until then) it is put back on its lane 150 to 250 m behind,
// at rest. Every contact starts its own routine, so every contact moves the car back once.

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/physics/PhysicsEvents.h"

namespace game {

class TrafficCarRespawn : public engine::Component, public engine::CollisionListener {
public:
    float delay = 2.0f;          ///< (s) of scaled time from the contact to the move
    float minimumBack = 150.0f;  ///< (m) along the lane
    float maximumBack = 250.0f;  ///< (m)

    int Respawns() const { return respawns; }

    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Routine ReEnable(float wait);
    int respawns = 0;
};

}  // namespace game
