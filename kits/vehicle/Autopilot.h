#pragma once
// A driver for a car: follows a racing line at its target speeds and, where a bend can be taken above
// driftMinSpeedKmh, drifts through it: a handbrake flick on the way in, the slide held with the throttle while the
// front wheels point where the car should go (which counter-steers by itself), and a calm exit back to grip.
// It writes the car's `inputs` in the car's drive step, so it is exactly as deterministic as the car. On an open
// line it brakes to a stop at the end.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "kits/vehicle/RacingLine.h"

namespace vehicle {

class VehicleController;

class Autopilot : public engine::Component {
public:
    enum class Phase { Grip, Entry, Hold, Exit };

    std::shared_ptr<const RacingLine> line;
    /// The car it drives; empty means the vehicle controller on its own object.
    engine::Handle<VehicleController> vehicle;

    bool drift = true;               ///< slide through the bends it can take fast enough
    float driftMinSpeedKmh = 40.0f;  ///< (km/h) slower bends are taken on grip
    float driftAngle = 0.42f;        ///< (rad) slip angle held through a drift
    float speedScale = 1.0f;         ///< multiplies the line's target speeds
    float braking = 4.5f;            ///< (m/s²) what it plans to brake with before a slower stretch

    /// (m) along the line, where the car was in its last step.
    float Progress() const { return progress; }
    /// (m) driven along the line since the autopilot took over (backwards counts against it).
    float Travelled() const { return travelled; }
    /// Whole laps of a closed line since the autopilot took over.
    int LapsCompleted() const;
    Phase CurrentPhase() const { return phase; }
    /// Drifts begun with a handbrake flick.
    int DriftsStarted() const { return driftsStarted; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Drive(VehicleController& car);
    float LineSpeed(float at) const;  // (m/s)
    float AllowedSpeed(float at, float speed) const;

    engine::Connection connection;
    engine::Handle<VehicleController> driven;
    bool located = false;
    float progress = 0.0f;
    float travelled = 0.0f;
    Phase phase = Phase::Grip;
    float phaseTime = 0.0f;   // (s) in the current phase
    float cooldown = 0.0f;    // (s) before another drift may start
    float driftSide = 0.0f;   // +1 a right-hand bend, -1 a left-hand one
    int driftsStarted = 0;
    float lastHeldSlip = 0.0f;
    float sinceDrift = 10.0f;  // (s) back on grip since the last slide ended
    float stuckTime = 0.0f;    // (s) trying to drive without moving
    float reverseTime = 0.0f;  // (s) left of backing away
};

}  // namespace vehicle
