/*
 * Copies the player's input axes into a car from inside that car's own drive step. Enabling
 * subscribes to the step event, and each step then decides afresh whether an enabled autopilot,
 * the player or neither sets the inputs. The driving flag carries that decision over to the next
 * step and to disabling.
 */
#include "kits/vehicle/PlayerDriver.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "kits/vehicle/Autopilot.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace vehicle {

void PlayerDriver::OnEnable() {
    VehicleController* car = vehicle ? vehicle.Get() : Object().FindComponent<VehicleController>();
    if (!car) {
        engine::Log::Warning("vehicle", "The player driver on " + Object().Name() + " has no car to drive");
        return;
    }
    driven = engine::Handle<VehicleController>(car);
    // The drive step comes before the car reads its inputs, in the same fixed step.
    connection = car->OnDriveStep.Connect([this](VehicleController& stepping) { Drive(stepping); });
}

void PlayerDriver::OnDisable() {
    connection.Disconnect();
    // Inputs are zeroed only if the player wrote them in the last step, so an autopilot's stay as
    // they are.
    if (VehicleController* car = driven.Get(); car && driving) car->inputs = {};
    driven.Reset();
    driving = false;
}

const Autopilot* PlayerDriver::AutopilotOn(const VehicleController& car) {
    const engine::SceneObject& object = car.Object();
    const std::uint64_t version = object.OwnerScene().OwnerRuntime().StructureVersion();
    // A remembered miss also counts as an answer, so a car without an autopilot is not searched
    // again every step.
    if (&object == searchedOn && version == searchedAt && (!foundAutopilot || autopilot)) return autopilot.Get();
    Autopilot* found = object.FindComponent<Autopilot>();
    autopilot = engine::Handle<Autopilot>(found);
    foundAutopilot = found != nullptr;
    // Only its address is compared; it is never dereferenced, so it may outlive the object.
    searchedOn = &object;
    searchedAt = version;
    return found;
}

void PlayerDriver::Drive(VehicleController& car) {
    const Autopilot* pilot = AutopilotOn(car);
    if (pilot && pilot->IsActiveAndEnabled()) {
        // With the flag down, neither the branch below nor OnDisable wipes what the autopilot
        // wrote.
        driving = false;  // the autopilot writes the inputs
        return;
    }
    if (VehicleSpawner::PlayerVehicle() != &car) {
        // Let go once, so the car does not keep the last keys held after the player stops driving it.
        if (driving) car.inputs = {};
        driving = false;
        return;
    }
    car.inputs.steer = engine::Input::GetAxis("Steer");
    car.inputs.throttle = engine::Input::GetAxis("Throttle");
    car.inputs.brake = engine::Input::GetAxis("Brake");
    car.inputs.handbrake = engine::Input::GetAxis("Handbrake");
    driving = true;
}

}  // namespace vehicle
