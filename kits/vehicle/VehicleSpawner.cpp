#include "kits/vehicle/VehicleSpawner.h"

#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/WheelCollider.h"

namespace vehicle {
namespace {

engine::Handle<VehicleController>& PlayerSlot() {
    static engine::Handle<VehicleController> player;
    return player;
}

const char* const kWheelNames[CarTemplate::kWheelCount] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};

}  // namespace

VehicleController& VehicleSpawner::Spawn(engine::Scene& scene, std::shared_ptr<const CarTemplate> carTemplate,
                                         engine::Vec3 position, engine::Quat rotation, SpawnOptions options) {
    const std::string name = carTemplate ? carTemplate->name : std::string("Car");
    engine::SceneObject& root = scene.CreateObject(name);
    root.SetPose(position, rotation);

    VehicleController& controller = root.AddComponent<VehicleController>();
    controller.carTemplate = carTemplate;
    controller.engineRunning = options.engineRunning;
    controller.canControl = options.controllable;
    if (carTemplate) {
        controller.maxspeed = carTemplate->topSpeed;
        controller.tractionHelperStrength = carTemplate->tractionAssistance;
        controller.brakeTorque = carTemplate->brakeTorque;
        for (std::size_t i = 0; i < CarTemplate::kWheelCount && i < carTemplate->wheels.size(); ++i) {
            engine::SceneObject& wheelObject = root.CreateChild(kWheelNames[i]);
            wheelObject.SetLocalPosition(carTemplate->wheels[i].position);
            WheelCollider& wheel = wheelObject.AddComponent<WheelCollider>();
            wheel.radius = carTemplate->wheelRadius;
            wheel.width = carTemplate->wheelWidth;
            controller.wheels[i] = engine::Handle<WheelCollider>(wheel);
        }
    } else {
        engine::Log::Error("vehicle", "A car was spawned without a car template");
    }
    ApplyStoredTuning(controller);
    if (options.registerAsPlayer) RegisterPlayerVehicle(controller, options.controllable, options.engineRunning);
    return controller;
}

void VehicleSpawner::RegisterPlayerVehicle(VehicleController& vehicle, bool controllable, bool engineRunning) {
    vehicle.canControl = controllable;
    vehicle.engineRunning = engineRunning;
    PlayerSlot() = engine::Handle<VehicleController>(vehicle);
}

VehicleController* VehicleSpawner::PlayerVehicle() { return PlayerSlot().Get(); }

void VehicleSpawner::ApplyStoredTuning(VehicleController& /*vehicle*/) {}

}  // namespace vehicle
