/*
 * Turns a shared car template into a scene object with physics, wheels and a controller, then lays
 * the player's stored tuning over the template's figures. Spawning builds the body first, then the
 * controller and its wheels, and applies tuning once the controller holds its template, because
 * the preference keys are formed from the template's name. Stored numbers are checked on reading,
 * and a rejected one gives way to the template's value. One file-level handle remembers the
 * player's car; registration sets it and later lookups resolve it.
 */
#include "kits/vehicle/VehicleSpawner.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/core/Handle.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/prefs/PreferenceStore.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/WheelCollider.h"

namespace vehicle {
namespace {

engine::RuntimeLocal<engine::Handle<VehicleController>> player;

engine::Handle<VehicleController>& PlayerSlot() { return *player; }

// The index ties three things together: the name here, the template's wheel at that position and
// the controller's wheel slot. Reordering one of them alone would put wheels under the wrong
// names.
const char* const kWheelNames[CarTemplate::kWheelCount] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};

constexpr float kMaxTopSpeed = 600.0f;      // (km/h) anything above is a damaged save
constexpr float kMaxBrakeTorque = 50000.0f; // (N m)

/// A stored float, or `fallback` when absent; a value outside [low, high] (or not a number) is logged and ignored.
float StoredFloat(const std::string& key, float low, float high, float fallback) {
    if (!engine::PreferenceStore::HasKey(key)) return fallback;
    const float value = engine::PreferenceStore::GetFloat(key, std::nanf(""));
    // Tested before the range because NaN compares false with both bounds and would pass as a
    // valid value. NaN is also the default handed to GetFloat, so getting it back ends here too.
    if (!std::isfinite(value)) {
        engine::Log::Warning("vehicle", fmt::format("Ignoring stored {}: not a number", key));
        return fallback;
    }
    // Both bounds are allowed, and a value outside is dropped, not clamped: with a top speed limit
    // of 600, a stored 600 is used, while 650 gives the template's own speed.
    if (value < low || value > high) {
        engine::Log::Warning("vehicle", fmt::format("Ignoring stored {}: {} is outside {}..{}", key, value, low, high));
        return fallback;
    }
    return value;
}

}  // namespace

std::string VehicleSpawner::TuningKey(const std::string& carName, const char* field) {
    // The car's name is part of the key, so renaming a template leaves its earlier tuning unread,
    // and two templates with one name share their tuning.
    return carName + ".Tuning." + field;
}

VehicleController& VehicleSpawner::Spawn(engine::Scene& scene, std::shared_ptr<const CarTemplate> carTemplate,
                                         engine::Vec3 position, engine::Quat rotation, SpawnOptions options) {
    // Spawning goes on without a template: the caller still gets a controller, on a root named
    // "Car" with no rigid body, colliders or wheels.
    if (!carTemplate) engine::Log::Error("vehicle", "A car was spawned without a car template");
    const std::string name = carTemplate ? carTemplate->name : std::string("Car");
    engine::SceneObject& root = scene.CreateObject(name);
    root.SetPose(position, rotation);
    if (options.tagAsPlayer) root.SetTag("Player");

    if (carTemplate) {
        const ChassisSettings& chassis = carTemplate->chassis;
        auto& body = root.AddComponent<engine::RigidBody>();
        body.mass = chassis.mass;
        body.centerOfMassOffset = chassis.centreOfMassOffset;
        body.angularDamping = 0.05f;
        root.AddComponent<engine::BoxCollider>().size = chassis.halfExtents * 2.0f;
        if (options.cabinCollider) {
            // A smaller box on top of the body, set back a little, like a car's glasshouse.
            engine::SceneObject& cabin = root.CreateChild("Cabin");
            const engine::Vec3 size{chassis.halfExtents.x * 1.7f, chassis.halfExtents.y * 1.1f, chassis.halfExtents.z};
            // Half the cabin's height is added so that its underside rests on the body's top face.
            // With a half height of 0.5 the cabin is 0.55 tall and centred at 0.775, spanning 0.5
            // to 1.05.
            cabin.SetLocalPosition({0.0f, chassis.halfExtents.y + size.y * 0.5f, -chassis.halfExtents.z * 0.1f});
            cabin.AddComponent<engine::BoxCollider>().size = size;
        }
    }

    VehicleController& controller = root.AddComponent<VehicleController>();
    controller.carTemplate = carTemplate;
    controller.engineRunning = options.engineRunning;
    controller.canControl = options.controllable;
    if (carTemplate) {
        // Bounded by the template's list as well, so a template with fewer wheels leaves the
        // remaining controller slots untouched.
        for (std::size_t i = 0; i < CarTemplate::kWheelCount && i < carTemplate->wheels.size(); ++i) {
            engine::SceneObject& wheelObject = root.CreateChild(kWheelNames[i]);
            wheelObject.SetLocalPosition(carTemplate->wheels[i].position);
            WheelCollider& wheel = wheelObject.AddComponent<WheelCollider>();
            wheel.radius = carTemplate->wheelRadius;
            wheel.width = carTemplate->wheelWidth;
            // Starts the spring at its rest length, which stands until the vehicle writes the
            // current length in a fixed step.
            wheel.suspensionLength = carTemplate->suspension.restLength;
            controller.wheels[i] = engine::Handle<WheelCollider>(wheel);
        }
    }
    ApplyStoredTuning(controller);
    if (options.registerAsPlayer) RegisterPlayerVehicle(controller, options.controllable, options.engineRunning);
    return controller;
}

void VehicleSpawner::RegisterPlayerVehicle(VehicleController& vehicle, bool controllable, bool engineRunning) {
    vehicle.canControl = controllable;
    vehicle.engineRunning = engineRunning;
    vehicle.Object().SetTag("Player");
    // There is a single slot, so registering another car replaces the one held before.
    PlayerSlot() = engine::Handle<VehicleController>(vehicle);
}

VehicleController* VehicleSpawner::PlayerVehicle() { return PlayerSlot().Get(); }

void VehicleSpawner::ApplyStoredTuning(VehicleController& vehicle) {
    const std::shared_ptr<const CarTemplate>& car = vehicle.carTemplate;
    if (!car) return;
    // Falls back to the template, not to the car's present value, so repeated calls agree and
    // unsaved changes to these three figures are overwritten.
    vehicle.maxspeed = StoredFloat(TuningKey(car->name, kTopSpeedField), 1.0f, kMaxTopSpeed, car->topSpeed);
    vehicle.tractionHelperStrength =
        StoredFloat(TuningKey(car->name, kTractionAssistanceField), 0.0f, 1.0f, car->tractionAssistance);
    vehicle.brakeTorque = StoredFloat(TuningKey(car->name, kBrakeTorqueField), 1.0f, kMaxBrakeTorque, car->brakeTorque);
    // Unlike the figures above, an absent or rejected setting leaves the controller's current
    // value as it is.
    if (engine::PreferenceStore::HasKey(kCounterSteerAssistKey)) {
        const std::int32_t on = engine::PreferenceStore::GetInt(kCounterSteerAssistKey, -1);
        if (on == 0 || on == 1)
            vehicle.counterSteerAssist = on == 1;
        else
            engine::Log::Warning("vehicle", fmt::format("Ignoring stored {}: {} is neither 0 nor 1",
                                                        kCounterSteerAssistKey, on));
    }
}

bool VehicleSpawner::StoreTuning(const VehicleController& vehicle) {
    if (!vehicle.carTemplate) return false;
    const std::string& name = vehicle.carTemplate->name;
    // Opened ahead of the three writes, whose joint outcome is what Commit returns.
    engine::PreferenceStore::Batch batch;
    engine::PreferenceStore::SetFloat(TuningKey(name, kTopSpeedField), vehicle.maxspeed);
    engine::PreferenceStore::SetFloat(TuningKey(name, kTractionAssistanceField), vehicle.tractionHelperStrength);
    engine::PreferenceStore::SetFloat(TuningKey(name, kBrakeTorqueField), vehicle.brakeTorque);
    return batch.Commit();
}

bool VehicleSpawner::StoreCounterSteerAssist(bool on) {
    // Writes just the two values that ApplyStoredTuning accepts. Cars already spawned keep their
    // setting until that runs on them again.
    return engine::PreferenceStore::SetInt(kCounterSteerAssistKey, on ? 1 : 0);
}

}  // namespace vehicle
