#include "kits/vehicle/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Units.h"
#include "kits/vehicle/CarDynamics.h"
#include "kits/vehicle/VehicleController.h"

namespace vehicle {
namespace {

constexpr float kDt = engine::Time::kFixedDelta;  // (s) it drives once a fixed step

/// Signed angle from `from` to `to` in the ground plane, positive to the right.
float BearingRight(engine::Vec3 from, engine::Vec3 to) {
    return std::atan2(from.z * to.x - from.x * to.z, from.x * to.x + from.z * to.z);
}

}  // namespace

void Autopilot::OnEnable() {
    VehicleController* car = vehicle ? vehicle.Get() : Object().FindComponent<VehicleController>();
    if (!car) {
        engine::Log::Warning("vehicle", "The autopilot on " + Object().Name() + " has no car to drive");
        return;
    }
    tuning = settings ? settings : AutopilotSettings::Load();
    driven = engine::Handle<VehicleController>(car);
    connection = car->OnDriveStep.Connect([this](VehicleController& stepping) { Drive(stepping); });
    located = false;
    phase = Phase::Grip;
}

void Autopilot::OnDisable() {
    connection.Disconnect();
    if (VehicleController* car = driven.Get()) car->inputs = {};
    driven.Reset();
}

int Autopilot::LapsCompleted() const {
    if (!line || !line->Closed() || line->Length() <= 0.0f) return 0;
    return static_cast<int>(std::floor(std::max(travelled, 0.0f) / line->Length()));
}

void Autopilot::Drive(VehicleController& car) {
    if (!ReadyToDrive(car)) return;   // nothing to follow or drive, or held on the grid: hands and feet off
    Situation now = Locate(car);      // where on the line the car is, and how it moves
    Controls controls = Steer(now);   // pure pursuit of a point ahead
    PlanSpeed(now, controls);         // pedals for the speed the line allows a moment ahead
    RunDriftPhase(now, controls);     // grip, flick, hold the slide or come out of it
    Recover(now, controls);           // spins, rolling back, sliding off the line, stuck, parked at the end
    Apply(car, now, controls);        // the wheel angle as a steering input, and the pedals
}

bool Autopilot::ReadyToDrive(VehicleController& car) {
    if (!IsActiveAndEnabled()) return false;
    if (!line || !line->Usable() || !car.carTemplate) {
        car.inputs = {};
        return false;
    }
    if (!car.canControl || !car.engineRunning) {
        // Waiting on the grid is not being stuck: nothing may build up before the car can move.
        stuckTime = 0.0f;
        reverseTime = 0.0f;
        car.inputs = {};
        return false;
    }
    return true;
}

Autopilot::Situation Autopilot::Locate(const VehicleController& car) {
    const CarTemplate& carTemplate = *car.carTemplate;
    const engine::SceneObject& body = car.Object();
    Situation now;
    now.position = body.Position();
    now.nose = body.Forward();
    now.nose.y = 0.0f;
    now.nose = glm::length(now.nose) > 1e-4f ? glm::normalize(now.nose) : engine::kForward;

    const float at = line->Project(now.position, located ? progress : -1.0f, tuning->steering.projectWindow);
    if (located) {
        float step = at - progress;
        if (line->Closed()) {
            if (step < -line->Length() * 0.5f) step += line->Length();
            if (step > line->Length() * 0.5f) step -= line->Length();
        }
        travelled += step;
    }
    progress = at;
    located = true;

    now.speed = engine::MetresPerSecond(car.SpeedKmh());
    now.slip = car.SlipAngle();
    now.maxSteer = engine::Radians(carTemplate.maxSteerAngle);
    now.wheelbase = std::max(0.5f, carTemplate.wheels[0].position.z - carTemplate.wheels[2].position.z);
    return now;
}

Autopilot::Controls Autopilot::Steer(Situation& now) const {
    const AutopilotSettings::Steering& s = tuning->steering;
    const float lookAhead =
        std::clamp(s.lookAheadBase + s.lookAheadPerSpeed * now.speed, s.lookAheadMin, s.lookAheadMax);
    engine::Vec3 toTarget = line->PositionAt(progress + lookAhead) - now.position;
    toTarget.y = 0.0f;
    const float reach = std::max(glm::length(toTarget), 1.0f);
    now.bearing = BearingRight(now.nose, toTarget);
    // Pursued from where the car is going, not where it points: in a slide the front wheels then line up with
    // the path, which is the counter-steer, and the pursuit turns the path towards the target.
    now.fromPath = now.bearing - now.slip;
    Controls controls;
    controls.wheelAngle = now.speed > s.pathPursuitSpeed
                              ? now.slip + std::atan(2.0f * now.wheelbase * std::sin(now.fromPath) / reach)
                              : std::atan(2.0f * now.wheelbase * std::sin(now.bearing) / reach);
    return controls;
}

void Autopilot::PlanSpeed(Situation& now, Controls& controls) const {
    const AutopilotSettings::Speed& s = tuning->speed;
    // Planned a moment ahead: the pedals take that long to bite.
    now.planned = AllowedSpeed(progress + now.speed * s.planAhead, now.speed);
    const float error = now.planned - now.speed;
    controls.throttle = std::clamp(s.cruiseThrottle + s.throttlePerSpeed * error, 0.0f, 1.0f);
    controls.brake = error < -s.brakeAbove ? std::clamp(-s.brakePerSpeed * (error + s.brakeAbove), 0.0f, 1.0f) : 0.0f;
    if (controls.brake > 0.0f) controls.throttle = 0.0f;
    controls.handbrake = 0.0f;
}

void Autopilot::RunDriftPhase(const Situation& now, Controls& controls) {
    const AutopilotSettings::Drift& d = tuning->drift;
    phaseTime += kDt;
    cooldown = std::max(0.0f, cooldown - kDt);
    // The slide to hold leans outwards: in a right-hand bend the car slides to the left (negative slip).
    const float heldSlip = -driftSide * now.slip;
    switch (phase) {
        case Phase::Grip: Grip(now, controls); break;
        case Phase::Entry: FlickIn(now, heldSlip, controls); break;
        case Phase::Hold: HoldSlide(now, heldSlip, controls); break;
        case Phase::Exit: ComeOut(now, controls); break;
    }
    lastHeldSlip = heldSlip;
    // Coming out of a slide the rear bites again; a gentle throttle keeps it from snapping the car the other way.
    const AutopilotSettings::Exit& e = tuning->exit;
    sinceDrift = phase == Phase::Grip ? sinceDrift + kDt : 0.0f;
    if (phase == Phase::Grip) {
        const float regrip = std::clamp(sinceDrift / e.regripTime, 0.0f, 1.0f);
        controls.throttle = std::min(controls.throttle, e.regripThrottle + (1.0f - e.regripThrottle) * regrip);
    }
    // Close to a spin nothing but a lift and steering into the slide helps.
    if (std::fabs(now.slip) > d.spinSlip) {
        controls.throttle = 0.0f;
        if (phase == Phase::Hold || phase == Phase::Entry) EnterPhase(Phase::Exit);
    }
}

void Autopilot::Grip(const Situation& now, Controls& controls) {
    const AutopilotSettings::Drift& d = tuning->drift;
    const float kmh = engine::Kmh(now.speed);
    const float bendSpeed = line->SpeedAt(progress + now.speed * d.bendAheadTime) * speedScale;  // (km/h)
    if (drift && cooldown <= 0.0f && kmh > d.minSpeedKmh && bendSpeed > d.minSpeedKmh &&
        now.speed < now.planned + d.entryOverspeed && TighterThan(BendAhead(now), d.bendRadius) &&
        std::fabs(now.slip) < d.entryMaxSlip) {
        EnterPhase(Phase::Entry);
        driftSide = SideOf(BendAhead(now), d.bendRadius);
        ++driftsStarted;
    } else if (std::fabs(now.slip) > d.gripSlip) {
        // An unplanned slide: ease off and let the front wheels find the line again.
        controls.throttle *= std::max(0.0f, 1.0f - (std::fabs(now.slip) - d.gripSlip) * d.slideThrottleCut);
    }
}

void Autopilot::FlickIn(const Situation& now, float heldSlip, Controls& controls) {
    // The flick: steer into the bend, declutch and snatch the handbrake until the tail comes round.
    const AutopilotSettings::Flick& f = tuning->flick;
    controls.wheelAngle = driftSide * now.maxSteer * f.steerShare;
    controls.handbrake = 1.0f;
    controls.throttle = 0.0f;
    controls.brake = 0.0f;
    if (heldSlip > f.endSlip || phaseTime > f.maxTime) EnterPhase(Phase::Hold);
}

void Autopilot::HoldSlide(const Situation& now, float heldSlip, Controls& controls) {
    const AutopilotSettings::Hold& h = tuning->hold;
    const AutopilotSettings::Drift& d = tuning->drift;
    // The throttle keeps the slide at the angle wanted. Too fast for the bend, it slides wider, which scrubs the
    // speed off.
    const float wanted = std::min(h.angle + h.anglePerOverspeed * std::max(0.0f, now.speed - now.planned), h.maxAngle);
    // The slide answers the throttle late, so its growth counts against it, or the angle overshoots.
    const float growth = (heldSlip - lastHeldSlip) / kDt;
    // The angle first: too shallow wants throttle, too deep or growing too fast wants less. The speed only trims
    // it, so a slow slide is not floored into a spin.
    const float speedTrim = std::clamp(h.trimPerSpeed * (now.planned - now.speed), -h.trimMaxCut, h.trimMaxAdd);
    const float angleThrottle = h.throttle + h.throttlePerAngle * (wanted - heldSlip) - h.throttlePerGrowth * growth;
    controls.throttle = std::clamp(angleThrottle + speedTrim, 0.0f, 1.0f);
    if (heldSlip > wanted + h.liftBeyond) controls.throttle = 0.0f;
    // The steering answers first: into the bend for a slide coming in short, out of it for one running past.
    const float comingShortBy = wanted - (heldSlip + h.slipLookAhead * growth);
    controls.wheelAngle += driftSide * h.steerPerAngle * comingShortBy;
    controls.brake = 0.0f;
    // A slide that never came (a heavy car, a short flick) is given up for grip and the brakes.
    if (phaseTime > h.noSlideTime && heldSlip < h.noSlideAngle) {
        EnterPhase(Phase::Grip);
        cooldown = d.cooldown;
        return;
    }
    const bool bendOver = GentlerThan(BendAhead(now), d.straightRadius) && GentlerThan(BendHere(), d.bendRadius);
    const bool wrongWay = TighterThan(BendHere(), d.bendRadius) && SideOf(BendHere(), d.bendRadius) != driftSide;
    if (bendOver || wrongWay || heldSlip > h.maxSlip || heldSlip < -h.wrongSlip ||
        engine::Kmh(now.speed) < d.minSpeedKmh * h.minSpeedShare || phaseTime > h.maxTime)
        EnterPhase(Phase::Exit);
}

void Autopilot::ComeOut(const Situation& now, Controls& controls) {
    const AutopilotSettings::Exit& e = tuning->exit;
    controls.throttle = std::fabs(now.slip) > e.liftSlip ? 0.0f : std::min(controls.throttle, e.throttle);
    controls.brake = 0.0f;
    if (std::fabs(now.slip) < tuning->drift.gripSlip || phaseTime > e.maxTime) {
        EnterPhase(Phase::Grip);
        cooldown = tuning->drift.cooldown;
    }
}

void Autopilot::EnterPhase(Phase next) {
    phase = next;
    phaseTime = 0.0f;
}

void Autopilot::Recover(const Situation& now, Controls& controls) {
    const AutopilotSettings::Recovery& r = tuning->recovery;
    if (now.speed < r.turnRoundSpeed && std::fabs(now.bearing) > r.turnRoundBearing) {
        // Facing the wrong way after a spin: turn round on full lock at a crawl.
        EnterPhase(Phase::Grip);
        controls.wheelAngle = std::copysign(now.maxSteer, now.bearing);
        controls.throttle = std::min(controls.throttle, r.turnRoundThrottle);
        controls.brake = 0.0f;
    } else if (std::fabs(now.slip) > r.rollBackSlip) {
        // Rolling backwards: the brake pedal would only reverse harder, so drive forwards until the car stops.
        controls.throttle = r.rollBackThrottle;
        controls.brake = 0.0f;
        controls.handbrake = 0.0f;
    } else if (std::fabs(now.fromPath) > r.offPathBearing) {
        // Sliding away from the line at speed: scrub it off first.
        controls.throttle = 0.0f;
        controls.brake = r.offPathBrake;
    }
    // Stuck against something: back off with the wheels turned the other way, then try again.
    stuckTime = now.speed < r.stuckSpeed && controls.throttle > r.stuckThrottle ? stuckTime + kDt
                                                                                 : std::max(0.0f, stuckTime - kDt);
    if (stuckTime > r.stuckTime) {
        reverseTime = r.reverseTime;
        stuckTime = 0.0f;
    }
    if (reverseTime > 0.0f) {
        reverseTime -= kDt;
        EnterPhase(Phase::Grip);
        controls.wheelAngle = -std::copysign(now.maxSteer, now.bearing);
        controls.throttle = 0.0f;
        controls.brake = r.reverseBrake;
        controls.handbrake = 0.0f;
    }
    // Parked at the end of an open line: the handbrake holds it (a held footbrake would select reverse).
    if (now.planned < r.parkPlannedSpeed && now.speed < r.parkSpeed) {
        EnterPhase(Phase::Grip);
        controls.throttle = 0.0f;
        controls.brake = 0.0f;
        controls.handbrake = 1.0f;
    }
}

void Autopilot::Apply(VehicleController& car, const Situation& now, Controls controls) const {
    controls.wheelAngle = std::clamp(controls.wheelAngle, -now.maxSteer, now.maxSteer);
    VehicleInputs inputs;
    if (const CarDynamics* dynamics = car.Dynamics())
        inputs.steer = dynamics->SteerInputFor(controls.wheelAngle, car.counterSteerAssist);
    else
        inputs.steer = std::clamp(controls.wheelAngle / now.maxSteer, -1.0f, 1.0f);
    inputs.throttle = controls.throttle;
    inputs.brake = controls.brake;
    inputs.handbrake = controls.handbrake;
    car.inputs = inputs;
}

float Autopilot::LineSpeed(float at, float driftCurvature) const {
    // An open line ends in a stop.
    if (!line->Closed() && at >= line->Length() - tuning->speed.stopBeforeEnd) return 0.0f;
    // A slide carries less speed round a bend than grip does.
    const RacingLine::SpeedReading reading = line->ReadSpeed(at, driftCurvature);
    const bool drifted = drift && reading.bendsBeyond;
    return engine::MetresPerSecond(reading.speed * speedScale * (drifted ? tuning->drift.speedShare : 1.0f));
}

float Autopilot::AllowedSpeed(float at, float speed) const {
    const AutopilotSettings::Speed& s = tuning->speed;
    const float reach = speed * speed / (2.0f * s.braking) + s.readBeyond;
    // Each reading allows the speed that brakes down to it, sqrt(v² + 2 b d). The root only grows with what it
    // is taken of, so the least of them is the root of the least square (of those with a root): one root for all.
    const float driftCurvature = 1.0f / tuning->drift.bendRadius;  // as TighterThan reads the drift radius
    // A speed LineSpeed never gives below at a distance, whatever the bend: the line's least speed round it, in the
    // products LineSpeed takes of its speed (a drifted bend or none, whichever is less), trimmed by far more than
    // their different rounding can make up. Past the end of an open line it stops, as LineSpeed does. The braking
    // envelope of those speeds is worked out again only when the line, the speed scale or the settings change.
    const float share = std::min(1.0f, tuning->drift.speedShare);
    const float toFloor = speedScale >= 0.0f && share >= 0.0f ? engine::MetresPerSecond(speedScale * share) * (1.0f - 1e-5f) : 0.0f;
    const float stopAt = line->Closed() ? std::numeric_limits<float>::infinity() : line->Length() - s.stopBeforeEnd;
    if (plan.line != line || plan.toSpeed != toFloor || plan.settings != tuning.get())
        plan = {line, toFloor, tuning.get(), line->BrakingEnvelope(toFloor, s.braking, stopAt)};
    float leastSquare = std::numeric_limits<float>::infinity();
    for (float d = s.readStep; d <= reach; d += s.readStep) {
        const float braked = 2.0f * s.braking * d;
        // A reading's square is its braking part 2 b d and a square on top; once the envelope ahead with the braking
        // part reaches the least square, no reading from here on can be less: the rest of the reach need not be read.
        if (braked + plan.envelope.At(*line, at + d) >= leastSquare) break;
        // Nowhere here is the line slow enough to give less than the least square so far: no need to read it.
        const float ahead = at + d;
        const float floor = ahead >= stopAt ? 0.0f : line->LeastSpeedNear(ahead) * toFloor;
        if (floor * floor + braked >= leastSquare) continue;
        const float there = LineSpeed(ahead, driftCurvature);
        const float square = there * there + braked;
        if (square >= 0.0f && square < leastSquare) leastSquare = square;
    }
    return std::min(LineSpeed(at, driftCurvature), std::sqrt(leastSquare));
}

bool Autopilot::TighterThan(float at, float radius) const { return line->BendsBeyond(at, 1.0f / radius); }

bool Autopilot::GentlerThan(float at, float radius) const {
    const float curvature = 1.0f / radius;
    return line->CompareBend(at, curvature) < 0 && line->CompareBend(at, -curvature) > 0;
}

float Autopilot::SideOf(float at, float radius) const {
    return line->CompareBend(at, 1.0f / radius) > 0 ? 1.0f : -1.0f;
}

float Autopilot::BendAhead(const Situation& now) const {
    return progress + std::max(tuning->drift.bendAheadMin, now.speed * tuning->drift.bendAheadTime);
}

float Autopilot::BendHere() const { return progress + tuning->drift.bendHereAhead; }

}  // namespace vehicle
