#pragma once
// A driver for a car: follows a racing line at its target speeds and, where a bend can be taken fast enough, drifts
// through it: a handbrake flick on the way in, the slide held with the throttle while the front wheels point where
// the car should go (which counter-steers by itself), and a calm exit back to grip. How it does each of these is
// its AutopilotSettings. It writes the car's `inputs` in the car's drive step, so it is exactly as deterministic as
// the car. On an open line it brakes to a stop at the end.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "kits/vehicle/AutopilotSettings.h"
#include "kits/vehicle/RacingLine.h"

namespace vehicle {

class VehicleController;

class Autopilot : public engine::Component {
public:
    enum class Phase { Grip, Entry, Hold, Exit };

    std::shared_ptr<const RacingLine> line;
    /// The car it drives; empty means the vehicle controller on its own object.
    engine::Handle<VehicleController> vehicle;
    /// How it drives, taken when it is enabled; empty means the game's own, AutopilotSettings::Load().
    std::shared_ptr<const AutopilotSettings> settings;

    bool drift = true;        ///< slide through the bends it can take fast enough
    float speedScale = 1.0f;  ///< multiplies the line's target speeds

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
    /// What one drive step knows about the car, filled in as the step goes.
    struct Situation {
        engine::Vec3 position{0.0f};  // (m)
        engine::Vec3 nose{0.0f};      // unit direction the car points, in the ground plane
        float speed = 0.0f;           // (m/s)
        float slip = 0.0f;            // (rad) body slip angle
        float maxSteer = 0.0f;        // (rad) front wheels at full lock
        float wheelbase = 0.0f;       // (m)
        float bearing = 0.0f;         // (rad) to the pursued point from the nose, positive to the right
        float fromPath = 0.0f;        // (rad) the same from where the car is going
        float planned = 0.0f;         // (m/s) the speed it plans to be at a moment ahead
    };
    /// What one drive step decides.
    struct Controls {
        float wheelAngle = 0.0f;  // (rad) positive to the right
        float throttle = 0.0f;    // 0..1
        float brake = 0.0f;       // 0..1
        float handbrake = 0.0f;   // 0..1
    };

    void Drive(VehicleController& car);
    bool ReadyToDrive(VehicleController& car);
    Situation Locate(const VehicleController& car);
    Controls Steer(Situation& now) const;
    void PlanSpeed(Situation& now, Controls& controls) const;
    void RunDriftPhase(const Situation& now, Controls& controls);
    void Recover(const Situation& now, Controls& controls);
    void Apply(VehicleController& car, const Situation& now, Controls controls) const;

    // The drift phases, one step each.
    void Grip(const Situation& now, Controls& controls);
    void FlickIn(const Situation& now, float heldSlip, Controls& controls);
    void HoldSlide(const Situation& now, float heldSlip, Controls& controls);
    void ComeOut(const Situation& now, Controls& controls);
    void EnterPhase(Phase next);

    /// (m/s) the line's speed at `at` as it drives it: a stop at the end of an open line, less in a drifted bend,
    /// one that bends beyond `driftCurvature` (1/m, that of the drift radius).
    float LineSpeed(float at, float driftCurvature) const;
    /// (m/s) the slowest of the line's speeds ahead of `at`, each raised by what braking on the way takes off.
    float AllowedSpeed(float at, float speed) const;
    /// Whether the line around `at` bends, either way, tighter than a circle of `radius` (m).
    bool TighterThan(float at, float radius) const;
    /// Whether it bends more gently than that.
    bool GentlerThan(float at, float radius) const;
    /// The side of a bend tighter than `radius` at `at`: +1 a right-hand bend, -1 a left-hand one.
    float SideOf(float at, float radius) const;
    /// The distance along the line, a moment ahead, where the coming bend is read.
    float BendAhead(const Situation& now) const;
    /// The distance along the line just ahead of the car, where the bend it is in is read.
    float BendHere() const;

    engine::Connection connection;
    engine::Handle<VehicleController> driven;
    std::shared_ptr<const AutopilotSettings> tuning;  // what it drives with since it was enabled
    // The speed plan's braking envelope of the line, made for the line, speed scale and settings it was made with.
    struct PlanEnvelope {
        std::shared_ptr<const RacingLine> line;  // held, so that another line is never taken for it
        float toSpeed = -1.0f;
        const AutopilotSettings* settings = nullptr;
        RacingLine::Envelope envelope;
    };
    mutable PlanEnvelope plan;
    bool located = false;
    float progress = 0.0f;
    float travelled = 0.0f;
    Phase phase = Phase::Grip;
    float phaseTime = 0.0f;   // (s) in the current phase
    float cooldown = 0.0f;    // (s) before another drift may start
    float driftSide = 0.0f;   // +1 a right-hand bend, -1 a left-hand one
    int driftsStarted = 0;
    float lastHeldSlip = 0.0f;  // (rad) the last step's slide towards the outside of the drifted bend
    float sinceDrift = 10.0f;  // (s) back on grip since the last slide ended
    float stuckTime = 0.0f;    // (s) trying to drive without moving
    float reverseTime = 0.0f;  // (s) left of backing away
};

}  // namespace vehicle
