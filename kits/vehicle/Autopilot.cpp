#include "kits/vehicle/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "kits/vehicle/CarDynamics.h"
#include "kits/vehicle/VehicleController.h"

namespace vehicle {
namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr float kDriftCurvature = 1.0f / 60.0f;  // (1/m) bends tighter than a 60 m radius are worth a drift
constexpr float kStraightCurvature = 1.0f / 110.0f;
constexpr float driftSpeedShare = 0.9f;  // of the line's speed, in bends taken sideways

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

float Autopilot::LineSpeed(float at) const {
    // An open line ends in a stop.
    if (!line->Closed() && at >= line->Length() - 1.0f) return 0.0f;
    // A slide carries less speed round a bend than grip does.
    const bool drifted = drift && std::fabs(line->CurvatureAt(at, 6.0f)) > kDriftCurvature;
    return line->SpeedAt(at) * speedScale * (drifted ? driftSpeedShare : 1.0f) / 3.6f;
}

float Autopilot::AllowedSpeed(float at, float speed) const {
    // The slowest of the line's speeds ahead, each raised by what braking from here to there takes off.
    const float reach = speed * speed / (2.0f * braking) + 4.0f;
    float allowed = LineSpeed(at);
    for (float d = 3.0f; d <= reach; d += 3.0f) {
        const float there = LineSpeed(at + d);
        allowed = std::min(allowed, std::sqrt(there * there + 2.0f * braking * d));
    }
    return allowed;
}

void Autopilot::Drive(VehicleController& car) {
    if (!IsActiveAndEnabled()) return;
    if (!line || !line->Usable() || !car.carTemplate) {
        car.inputs = {};
        return;
    }
    if (!car.canControl || !car.engineRunning) {
        // Waiting on the grid is not being stuck: nothing may build up before the car can move.
        stuckTime = 0.0f;
        reverseTime = 0.0f;
        car.inputs = {};
        return;
    }
    const float dt = engine::Time::kFixedDelta;
    const CarTemplate& carTemplate = *car.carTemplate;
    const engine::SceneObject& body = car.Object();
    const engine::Vec3 position = body.Position();
    engine::Vec3 nose = body.Forward();
    nose.y = 0.0f;
    nose = glm::length(nose) > 1e-4f ? glm::normalize(nose) : engine::kForward;

    // --- Where on the line -----------------------------------------------------------------------------------
    const float now = line->Project(position, located ? progress : -1.0f, 40.0f);
    if (located) {
        float step = now - progress;
        if (line->Closed()) {
            if (step < -line->Length() * 0.5f) step += line->Length();
            if (step > line->Length() * 0.5f) step -= line->Length();
        }
        travelled += step;
    }
    progress = now;
    located = true;

    const float speed = car.SpeedKmh() / 3.6f;
    const float slip = car.SlipAngle();
    const float maxSteer = carTemplate.maxSteerAngle * kDegToRad;
    const float wheelbase = std::max(0.5f, carTemplate.wheels[0].position.z - carTemplate.wheels[2].position.z);
    phaseTime += dt;
    cooldown = std::max(0.0f, cooldown - dt);

    // --- Steering: pure pursuit of a point ahead -------------------------------------------------------------
    const float lookAhead = std::clamp(4.0f + 0.4f * speed, 5.0f, 25.0f);
    engine::Vec3 toTarget = line->PositionAt(progress + lookAhead) - position;
    toTarget.y = 0.0f;
    const float bearing = BearingRight(nose, toTarget);
    // Pursued from where the car is going, not where it points: in a slide the front wheels then line up with
    // the path, which is the counter-steer, and the pursuit turns the path towards the target.
    const float fromPath = bearing - slip;
    const float pursuit = std::atan(2.0f * wheelbase * std::sin(fromPath) / std::max(glm::length(toTarget), 1.0f));
    float wheelAngle = speed > 2.0f ? slip + pursuit : std::atan(2.0f * wheelbase * std::sin(bearing) / std::max(glm::length(toTarget), 1.0f));

    // --- Speed ---------------------------------------------------------------------------------------------
    // Planned a quarter second ahead: the pedals take that long to bite.
    const float allowed = AllowedSpeed(progress + speed * 0.25f, speed);
    const float error = allowed - speed;
    float throttle = std::clamp(0.3f + 0.35f * error, 0.0f, 1.0f);
    float brake = error < -0.3f ? std::clamp(-0.8f * (error + 0.3f), 0.0f, 1.0f) : 0.0f;
    if (brake > 0.0f) throttle = 0.0f;
    float handbrake = 0.0f;

    // --- Drifting ------------------------------------------------------------------------------------------
    const float bendAhead = line->CurvatureAt(progress + std::max(6.0f, speed * 0.55f), 6.0f);
    const float bendHere = line->CurvatureAt(progress + 2.0f, 6.0f);
    const float kmh = speed * 3.6f;
    // The slide to hold leans outwards: in a right-hand bend the car slides to the left (negative slip).
    const float heldSlip = -driftSide * slip;

    switch (phase) {
        case Phase::Grip: {
            const float bendSpeed = line->SpeedAt(progress + speed * 0.55f) * speedScale;
            if (drift && cooldown <= 0.0f && kmh > driftMinSpeedKmh && bendSpeed > driftMinSpeedKmh &&
                speed < allowed + 2.0f &&
                std::fabs(bendAhead) > kDriftCurvature && std::fabs(slip) < 0.15f) {
                phase = Phase::Entry;
                phaseTime = 0.0f;
                driftSide = bendAhead > 0.0f ? 1.0f : -1.0f;
                ++driftsStarted;
            } else if (std::fabs(slip) > 0.12f) {
                // An unplanned slide: ease off and let the front wheels find the line again.
                throttle *= std::max(0.0f, 1.0f - (std::fabs(slip) - 0.12f) * 4.0f);
            }
            break;
        }
        case Phase::Entry:
            // The flick: steer into the bend, declutch and snatch the handbrake until the tail comes round.
            wheelAngle = driftSide * maxSteer * 0.7f;
            handbrake = 1.0f;
            throttle = 0.0f;
            brake = 0.0f;
            if (heldSlip > 0.22f || phaseTime > 0.45f) {
                phase = Phase::Hold;
                phaseTime = 0.0f;
            }
            break;
        case Phase::Hold: {
            // The throttle keeps the slide at the angle wanted. Too fast for the bend, it slides wider, which
            // scrubs the speed off.
            const float wanted = std::min(driftAngle + 0.04f * std::max(0.0f, speed - allowed), 0.8f);
            // The slide answers the throttle late, so its growth counts against it, or the angle overshoots.
            const float growth = (heldSlip - lastHeldSlip) / dt;
            // The angle first: too shallow wants throttle, too deep or growing too fast wants less. The speed
            // only trims it, so a slow slide is not floored into a spin.
            const float speedTrim = std::clamp(0.35f * (allowed - speed), -1.0f, 0.25f);
            throttle = std::clamp(0.35f + 0.8f * (wanted - heldSlip) - 0.6f * growth + speedTrim, 0.0f, 1.0f);
            if (heldSlip > wanted + 0.25f) throttle = 0.0f;
            brake = 0.0f;
            // A slide that never came (a heavy car, a short flick) is given up for grip and the brakes.
            const bool noSlide = phaseTime > 0.4f && heldSlip < 0.1f;
            const bool bendOver = std::fabs(bendAhead) < kStraightCurvature && std::fabs(bendHere) < kDriftCurvature;
            const bool wrongWay = bendHere * driftSide < 0.0f && std::fabs(bendHere) > kDriftCurvature;
            if (noSlide) {
                phase = Phase::Grip;
                phaseTime = 0.0f;
                cooldown = 0.6f;
            } else if (bendOver || wrongWay || heldSlip > 1.0f || heldSlip < -0.1f || kmh < driftMinSpeedKmh * 0.7f ||
                phaseTime > 8.0f) {
                phase = Phase::Exit;
                phaseTime = 0.0f;
            }
            break;
        }
        case Phase::Exit:
            throttle = std::fabs(slip) > 0.35f ? 0.0f : std::min(throttle, 0.25f);
            brake = 0.0f;
            if (std::fabs(slip) < 0.12f || phaseTime > 2.0f) {
                phase = Phase::Grip;
                phaseTime = 0.0f;
                cooldown = 0.6f;
            }
            break;
    }
    lastHeldSlip = heldSlip;
    // Coming out of a slide the rear bites again; a gentle throttle keeps it from snapping the car the other way.
    sinceDrift = phase == Phase::Grip ? sinceDrift + dt : 0.0f;
    if (phase == Phase::Grip) throttle = std::min(throttle, 0.35f + 0.65f * std::clamp(sinceDrift / 1.2f, 0.0f, 1.0f));
    // Close to a spin nothing but a lift and steering into the slide helps.
    if (std::fabs(slip) > 1.25f) {
        throttle = 0.0f;
        if (phase == Phase::Hold || phase == Phase::Entry) {
            phase = Phase::Exit;
            phaseTime = 0.0f;
        }
    }

    // Facing the wrong way after a spin: turn round on full lock at a crawl.
    if (speed < 6.0f && std::fabs(bearing) > 1.6f) {
        phase = Phase::Grip;
        wheelAngle = std::copysign(maxSteer, bearing);
        throttle = std::min(throttle, 0.5f);
        brake = 0.0f;
    } else if (std::fabs(slip) > 1.9f) {
        // Rolling backwards: the brake pedal would only reverse harder, so drive forwards until the car stops.
        throttle = 0.6f;
        brake = 0.0f;
        handbrake = 0.0f;
    } else if (std::fabs(fromPath) > 1.6f) {
        // Sliding away from the line at speed: scrub it off first.
        throttle = 0.0f;
        brake = 0.6f;
    }
    // Stuck against something: back off with the wheels turned the other way, then try again.
    stuckTime = speed < 1.0f && throttle > 0.3f ? stuckTime + dt : std::max(0.0f, stuckTime - dt);
    if (stuckTime > 1.0f) {
        reverseTime = 1.5f;
        stuckTime = 0.0f;
    }
    if (reverseTime > 0.0f) {
        reverseTime -= dt;
        phase = Phase::Grip;
        wheelAngle = -std::copysign(maxSteer, bearing);
        throttle = 0.0f;
        brake = 0.7f;
        handbrake = 0.0f;
    }

    // Parked at the end of an open line: the handbrake holds it (a held footbrake would select reverse).
    if (allowed < 0.5f && speed < 2.0f) {
        phase = Phase::Grip;
        throttle = 0.0f;
        brake = 0.0f;
        handbrake = 1.0f;
    }

    wheelAngle = std::clamp(wheelAngle, -maxSteer, maxSteer);
    VehicleInputs inputs;
    if (const CarDynamics* dynamics = car.Dynamics())
        inputs.steer = dynamics->SteerInputFor(wheelAngle, car.counterSteerAssist);
    else
        inputs.steer = std::clamp(wheelAngle / maxSteer, -1.0f, 1.0f);
    inputs.throttle = throttle;
    inputs.brake = brake;
    inputs.handbrake = handbrake;
    car.inputs = inputs;
}

}  // namespace vehicle
