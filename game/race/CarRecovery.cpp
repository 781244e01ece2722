/*
 * Watches the player's car for a standstill under throttle and puts it back on the racing line on
 * request. RunningCar is the one gate: OnFrame and ResetCar both ask it for a drivable car, and a
 * null answer wipes the standstill timer and the offer, or makes the reset fail. The button and
 * outside callers share ResetCar, which clears the same two values.
 */
#include "game/race/CarRecovery.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/vehicle/RacingLine.h"
#include "kits/vehicle/RunRecorder.h"
#include "kits/vehicle/VehicleController.h"

namespace game {

void CarRecovery::OnCreate() { instance.Set(this); }

vehicle::VehicleController* CarRecovery::RunningCar() const {
    const GameplayManager* race = GameplayManager::Instance();
    if (!race || !race->raceStarted || engine::Time::Scale() <= 0.0f) return nullptr;
    // A replay drives the car from the recording; nothing the player presses moves it.
    if (const vehicle::RunRecorder* recorder = vehicle::RunRecorder::Instance();
        recorder && recorder->Mode() == vehicle::RecorderMode::Replay)
        return nullptr;
    vehicle::VehicleController* car = race->currentPlayerCar.Get();
    return car && car->canControl ? car : nullptr;
}

void CarRecovery::OnFrame() {
    const vehicle::VehicleController* car = RunningCar();
    if (!car) {
        standing = 0.0f;
        offered = false;
        return;
    }
    if (engine::Input::GetButtonDown("Reset")) {
        ResetCar();
        return;
    }
    const bool trying = car->AppliedInputs().throttle >= throttleHeld;
    // Easing off the throttle or reaching standstillKmh restarts the count from zero, so with the
    // header's defaults three unbroken seconds below 4 km/h at half throttle raise the offer.
    standing = trying && car->SpeedKmh() < standstillKmh ? standing + engine::Time::Delta() : 0.0f;
    // The offer stays up until the car moves again or is reset.
    if (standing >= stuckSeconds) offered = true;
    if (car->SpeedKmh() >= standstillKmh) offered = false;
}

bool CarRecovery::ResetCar() {
    vehicle::VehicleController* car = RunningCar();
    if (!car || !line || !line->Usable()) return false;
    engine::SceneObject& root = car->Object().Root();
    const vehicle::RacingLine::Place place = line->PlaceAt(line->Project(root.Position()));
    const engine::Vec3 position = place.position + engine::kUp * rideHeight;
    // Yaw alone is taken from the line's direction, so the car stands level even on a slope:
    // direction (0, 0, 1) gives 0 degrees, (1, 0, 0) gives 90.
    const engine::Quat facing = glm::angleAxis(std::atan2(place.direction.x, place.direction.z), engine::kUp);
    if (engine::RigidBody* body = root.FindComponent<engine::RigidBody>()) {
        // Both velocities are cleared before the move; otherwise the car would carry its old
        // motion away from the new place.
        body->SetLinearVelocity(engine::Vec3(0.0f));
        body->SetAngularVelocity(engine::Vec3(0.0f));
        root.SetPose(position, facing);
        body->Teleport(position, facing);
    } else {
        root.SetPose(position, facing);
    }
    if (PlayerManager* scoring = root.FindComponent<PlayerManager>()) scoring->LoseCombo();
    standing = 0.0f;
    offered = false;
    engine::Log::Info("race", "The car was put back on the racing line");
    return true;
}

}  // namespace game
