#pragma once
// Builds cars from car templates (body, colliders, wheels, controller) and keeps track of the player vehicle.
//
// A spawned car is a root object named after the template (CarTemplate::name) with a RigidBody (the template's
// mass and centre of mass), a BoxCollider for the body, a child "Cabin" with a second BoxCollider on top of it,
// four child wheel objects "WheelFL", "WheelFR", "WheelRL", "WheelRR" with a WheelCollider each, and the
// VehicleController. Its tag is "Player" when SpawnOptions::tagAsPlayer is set or once it is registered as the
// player vehicle; otherwise the caller may tag it as it likes.
//
// The kit's own per-car tuning lives in the preference store under "<car name>.Tuning.TopSpeed" (float, km/h),
// "<car name>.Tuning.TractionAssistance" (float, 0..1) and "<car name>.Tuning.BrakeTorque" (float, N m per wheel);
// the counter-steer assist setting is shared by all cars under "Vehicle.CounterSteerAssist" (int, 1 on, 0 off).
// A key that is absent leaves the template's value; a stored value out of range is logged and ignored. These are
// the kit's keys of the save, declared here and nowhere else: their spellings are what saves hold and never change.

#include <string>

#include "engine/core/Math.h"
#include "kits/vehicle/CarTemplate.h"

namespace engine {
class Scene;
}

namespace vehicle {

class VehicleController;

struct SpawnOptions {
    bool registerAsPlayer = false;  ///< becomes the player vehicle the camera and the recorder follow
    bool controllable = false;      ///< the player-control flag
    bool engineRunning = false;
    bool tagAsPlayer = false;       ///< tag the root "Player" even when it is not registered as the player vehicle
    bool cabinCollider = true;      ///< the second collider on top of the body
};

class VehicleSpawner {
public:
    /// A new car at the pose, as a root object named after the template; its components start next frame.
    static VehicleController& Spawn(engine::Scene& scene, std::shared_ptr<const CarTemplate> carTemplate,
                                    engine::Vec3 position, engine::Quat rotation, SpawnOptions options = {});
    /// Makes the car the player vehicle, sets its control and engine flags and tags it "Player".
    static void RegisterPlayerVehicle(VehicleController& vehicle, bool controllable, bool engineRunning);
    /// The player vehicle, or nullptr.
    static VehicleController* PlayerVehicle();
    /// Applies the tuning the kit stored for this car (under keys of its own in the preference store) over the
    /// template's values; calling it again gives the same result.
    static void ApplyStoredTuning(VehicleController& vehicle);
    /// Stores the car's current top speed, traction assistance and brake torque as its tuning. False when the
    /// store refused a write (logged by the store).
    static bool StoreTuning(const VehicleController& vehicle);
    /// Stores whether the counter-steer assist is on, for every car.
    static bool StoreCounterSteerAssist(bool on);

    /// The preference key of one tuning value of a car, e.g. TuningKey("Corvanta", kTopSpeedField).
    static std::string TuningKey(const std::string& carName, const char* field);
    static constexpr const char* kTopSpeedField = "TopSpeed";                      ///< (km/h) float
    static constexpr const char* kTractionAssistanceField = "TractionAssistance";  ///< 0..1, float
    static constexpr const char* kBrakeTorqueField = "BrakeTorque";                ///< (N m per wheel) float
    static constexpr const char* kCounterSteerAssistKey = "Vehicle.CounterSteerAssist";
};

}  // namespace vehicle
