#pragma once
// The player's hands on a car: in each of the car's drive steps, while it is the player vehicle and no enabled
// Autopilot drives it, its inputs are the input map's "Steer", "Throttle", "Brake" and "Handbrake" axes
// (arrow keys or WASD and space, a game controller, the on-screen touch zones).

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace vehicle {

class Autopilot;
class VehicleController;

class PlayerDriver : public engine::Component {
public:
    /// The car it drives; empty means the vehicle controller on its own object.
    engine::Handle<VehicleController> vehicle;

    /// The inputs came from the player in the car's last drive step.
    bool Driving() const { return driving; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Drive(VehicleController& car);
    /// The first autopilot on the car's object. The answer is kept and the object searched again only once a
    /// component was added in its runtime or the autopilot found is gone, as a search would find the same.
    const Autopilot* AutopilotOn(const VehicleController& car);

    engine::Connection connection;
    engine::Handle<VehicleController> driven;
    bool driving = false;

    engine::Handle<Autopilot> autopilot;            // what the last search found
    bool foundAutopilot = false;                    // it found one, so an empty handle means that one is gone
    const engine::SceneObject* searchedOn = nullptr;
    std::uint64_t searchedAt = 0;                   // the runtime's structure version at that search
};

}  // namespace vehicle
