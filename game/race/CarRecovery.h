#pragma once
// Gets a stuck player car going again: "Reset" (R, or the pad's left shoulder) puts it back on the racing line at
// the nearest point, at rest and facing along the line, and costs the running combo. A car that has stood still
// under throttle for a few seconds is offered the reset (the race screen shows the offer); nothing resets by
// itself, so a car driven by the autopilot drives on exactly as it would without this.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Instance.h"

namespace vehicle {
class RacingLine;
class VehicleController;
}  // namespace vehicle

namespace game {

class CarRecovery : public engine::Component {
public:
    /// The recovery of the loaded scene, or nullptr.
    static CarRecovery* Instance() { return instance.Get(); }

    std::shared_ptr<const vehicle::RacingLine> line;  ///< where a reset car goes; set by the scene
    float rideHeight = 0.5f;     ///< (m) above the line, as a start place stands
    float stuckSeconds = 3.0f;   ///< (s) at a standstill under throttle before the reset is offered
    float standstillKmh = 4.0f;  ///< (km/h) slower than this counts as not moving: a car shoving at a wall jitters
    float throttleHeld = 0.5f;   ///< a throttle at least this far down counts as trying to move

    /// Whether the race screen should offer the reset now.
    bool Offered() const { return offered; }
    /// Puts the race's player car back on the line, facing forward, and takes its combo; false (and nothing
    /// done) before the start, after the finish, while paused, or without a car or a line.
    bool ResetCar();

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    vehicle::VehicleController* RunningCar() const;

    float standing = 0.0f;  // (s) at a standstill under throttle so far
    bool offered = false;
    static inline engine::InstanceCache<CarRecovery> instance;
};

}  // namespace game
