#pragma once
// Builds cars from car templates (body, colliders, wheels, controller) and keeps track of the player vehicle.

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
};

class VehicleSpawner {
public:
    /// A new car at the pose, as a root object named after the template; its components start next frame.
    static VehicleController& Spawn(engine::Scene& scene, std::shared_ptr<const CarTemplate> carTemplate,
                                    engine::Vec3 position, engine::Quat rotation, SpawnOptions options = {});
    /// Makes the car the player vehicle.
    static void RegisterPlayerVehicle(VehicleController& vehicle, bool controllable, bool engineRunning);
    /// The player vehicle, or nullptr.
    static VehicleController* PlayerVehicle();
    /// Applies the tuning the kit stored for this car (under keys of its own in the preference store).
    static void ApplyStoredTuning(VehicleController& vehicle);
};

}  // namespace vehicle
