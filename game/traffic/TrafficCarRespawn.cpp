/*
 * Answers a crash with the player by a delayed routine that moves the car back along its lane.
 */
#include "game/traffic/TrafficCarRespawn.h"

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "kits/traffic/TrafficCar.h"

namespace game {

void TrafficCarRespawn::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.OtherObject().Root().HasTag("Player")) return;
    StartRoutine(ReEnable(delay));
}

engine::Routine TrafficCarRespawn::ReEnable(float wait) {
    co_await engine::WaitSeconds(wait);
    // The car is looked up after the wait, and a move that MoveBack refuses is not counted.
    if (traffic::TrafficCar* car = Object().FindComponent<traffic::TrafficCar>())
        if (car->MoveBack(engine::Random::Float(minimumBack, maximumBack))) ++respawns;
}

}  // namespace game
