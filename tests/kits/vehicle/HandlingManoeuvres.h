#pragma once
// The handling test drives, header only (the handling benchmark and the handling tests share them): each builds a
// headless runtime with a physics world and a wide flat dry road, spawns one car on it and drives one manoeuvre on
// the real vehicle model, returning the figure a vehicle dynamics textbook quotes for it. The counter-steer assist
// is off and the traction control at the car's own setting, so the figures are the car's as it ships: straight-line
// performance, braking, steady cornering, the response to a small step of the steering at speed and how the rear
// behaves when the throttle is lifted in a slide.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "kits/vehicle/CarDynamics.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/kits/vehicle/TestTrack.h"

namespace vehicle_testing {

/// One car on its own flat road, stepped at the game's fixed 60 Hz.
class HandlingRig {
public:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kRoadHalfSize = 12000.0f;  ///< (m) room for a long top-speed run

    /// The car faces +Z at (0, z) with its tyres just clear of the road and settles for a second.
    HandlingRig(std::shared_ptr<const vehicle::CarTemplate> car, float z = 0.0f) {
        AddFlatGround(runtime.ActiveScene(), kRoadHalfSize);
        vehicle::SpawnOptions options;
        options.controllable = true;
        options.engineRunning = true;
        const float height = car->wheelRadius - car->wheels[0].position.y + 0.03f;
        controller = &vehicle::VehicleSpawner::Spawn(runtime.ActiveScene(), car, {0.0f, height, z},
                                                     engine::IdentityRotation(), options);
        controller->counterSteerAssist = false;
        for (int i = 0; i < 60; ++i) runtime.Step(kStep);
    }

    vehicle::VehicleController& Car() { return *controller; }
    vehicle::CarDynamics& Dynamics() { return *controller->Dynamics(); }
    btRigidBody& Body() { return Dynamics().Chassis(); }

    void Step(vehicle::VehicleInputs inputs) {
        controller->inputs = inputs;
        runtime.Step(kStep);
    }
    /// (km/h) of the body along the ground, any direction.
    float SpeedKmh() { return Dynamics().Speed() * 3.6f; }
    /// (rad/s) about the vertical, positive turning right.
    float YawRate() { return static_cast<float>(Body().getAngularVelocity().y()); }
    float X() { return static_cast<float>(Body().getCenterOfMassPosition().x()); }
    float Z() { return static_cast<float>(Body().getCenterOfMassPosition().z()); }
    /// The steer input that turns the steered wheels to `angle` (rad, positive right) now.
    float SteerFor(float angle) { return Dynamics().SteerInputFor(angle, false); }
    /// Throttle that holds `kmh`, a plain proportional cruise control.
    float CruiseThrottle(float kmh) { return std::clamp(0.15f * (kmh - SpeedKmh()) + 0.25f, 0.0f, 1.0f); }

    /// Full throttle straight ahead until `kmh`; false when the budget (s) runs out first.
    bool AccelerateTo(float kmh, float budget = 60.0f) {
        for (int i = 0; i < static_cast<int>(budget * 60.0f); ++i) {
            if (SpeedKmh() >= kmh) return true;
            Step({0.0f, 1.0f, 0.0f, 0.0f});
        }
        return false;
    }
    /// Brings the car up to `kmh` and holds it there with the cruise control for `seconds`, so it runs steadily.
    bool CruiseAt(float kmh, float seconds) {
        if (!AccelerateTo(kmh - 2.0f, 120.0f)) return false;
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) Step({0.0f, CruiseThrottle(kmh), 0.0f, 0.0f});
        return std::fabs(SpeedKmh() - kmh) < 5.0f;
    }

private:
    engine::Runtime runtime;
    engine::PhysicsWorld physics{runtime};
    vehicle::VehicleController* controller = nullptr;
};

constexpr float kNotReached = std::numeric_limits<float>::quiet_NaN();
constexpr float kGravity = 9.81f;
constexpr float kDegree = 3.14159265f / 180.0f;

/// (s) from a standstill to 100 km/h at full throttle; NaN when it takes over 30 s.
inline float ZeroToHundredSeconds(std::shared_ptr<const vehicle::CarTemplate> car) {
    HandlingRig rig(std::move(car));
    for (int i = 0; i < 30 * 60; ++i) {
        if (rig.SpeedKmh() >= 100.0f) return static_cast<float>(i) * HandlingRig::kStep;
        rig.Step({0.0f, 1.0f, 0.0f, 0.0f});
    }
    return kNotReached;
}

/// (km/h) the fastest the car goes at full throttle on a long straight, once the speed stops rising (at most 150 s),
/// with the speed limiter the garage may set (VehicleController::maxspeed) at `limiterKmh`; by default far out of
/// reach, so that what stops the car is its power against drag and rolling resistance.
inline float TopSpeedKmh(std::shared_ptr<const vehicle::CarTemplate> car, float limiterKmh = 600.0f) {
    HandlingRig rig(std::move(car), -HandlingRig::kRoadHalfSize + 200.0f);
    rig.Car().maxspeed = limiterKmh;
    float fastest = 0.0f;
    std::vector<float> history;  // speed once a second
    for (int i = 0; i < 150 * 60; ++i) {
        rig.Step({0.0f, 1.0f, 0.0f, 0.0f});
        fastest = std::max(fastest, rig.SpeedKmh());
        if (i % 60 != 0) continue;
        history.push_back(rig.SpeedKmh());
        // Settled: less than 0.2 km/h gained over the last five seconds.
        if (history.size() > 20 && history.back() - history[history.size() - 6] < 0.2f) break;
    }
    return fastest;
}

/// (m) from full braking at 100 km/h to a standstill, running straight.
inline float BrakingDistanceFrom100(std::shared_ptr<const vehicle::CarTemplate> car) {
    HandlingRig rig(std::move(car));
    if (!rig.AccelerateTo(100.0f)) return kNotReached;
    // Measured from where the car passed 100 km/h: the last step usually overshoots it a little.
    const float start = rig.Z() - (rig.SpeedKmh() - 100.0f) / 3.6f * HandlingRig::kStep * 0.5f;
    for (int i = 0; i < 20 * 60 && rig.SpeedKmh() > 0.3f; ++i) rig.Step({0.0f, 0.0f, 1.0f, 0.0f});
    return rig.Z() - start;
}

/// (g) average deceleration over the first two seconds after lifting off at `kmh` in gear: drag, rolling resistance
/// and engine braking together.
inline float LiftOffDecelerationG(std::shared_ptr<const vehicle::CarTemplate> car, float kmh = 100.0f) {
    HandlingRig rig(std::move(car), -HandlingRig::kRoadHalfSize + 200.0f);
    if (!rig.AccelerateTo(kmh)) return kNotReached;
    const float start = rig.SpeedKmh();
    for (int i = 0; i < 2 * 60; ++i) rig.Step({0.0f, 0.0f, 0.0f, 0.0f});
    return (start - rig.SpeedKmh()) / 3.6f / 2.0f / kGravity;
}

/// (g) the highest steady lateral acceleration the car holds on a circle of `radius` m, run clockwise: the speed
/// rises by 1 km/h every two seconds while a path follower steers for the circle; the result is the best two-second
/// average of speed² over radius while the car stays within a metre of the line.
inline float SkidpadLateralG(std::shared_ptr<const vehicle::CarTemplate> car, float radius = 50.0f) {
    const float wheelBase = car->wheels[0].position.z - car->wheels[2].position.z;
    HandlingRig rig(std::move(car));
    // The circle's centre lies to the car's right, so it starts on the line heading along it.
    const float cx = rig.X() + radius, cz = rig.Z();
    float targetKmh = 30.0f;
    float best = 0.0f;
    std::vector<float> window;  // lateral acceleration of the last two seconds while on the line (m/s²)
    int offLine = 0;
    for (int i = 0; i < 240 * 60; ++i) {
        const float dx = rig.X() - cx, dz = rig.Z() - cz;
        const float distance = std::hypot(dx, dz);
        const float error = distance - radius;  // positive outside the line
        // Pure pursuit towards a point 10 m further round the circle.
        const float around = std::atan2(dx, dz) + 10.0f / radius;
        const float tx = cx + radius * std::sin(around), tz = cz + radius * std::cos(around);
        const btVector3 forward = rig.Body().getCenterOfMassTransform().getBasis().getColumn(2);
        const float heading = std::atan2(static_cast<float>(forward.x()), static_cast<float>(forward.z()));
        float bearing = std::atan2(tx - rig.X(), tz - rig.Z()) - heading;
        bearing = std::remainder(bearing, 2.0f * 3.14159265f);
        const float look = std::hypot(tx - rig.X(), tz - rig.Z());
        const float wheel = std::atan(2.0f * wheelBase * std::sin(bearing) / std::max(look, 1.0f));
        const float kmh = rig.SpeedKmh();
        rig.Step({rig.SteerFor(wheel), rig.CruiseThrottle(targetKmh), 0.0f, 0.0f});
        targetKmh += 0.5f * HandlingRig::kStep;
        const float v = kmh / 3.6f;
        if (std::fabs(error) < 1.0f && std::fabs(kmh - targetKmh) < 3.0f) {
            window.push_back(v * v / distance);
            offLine = 0;
        } else {
            window.clear();
            if (++offLine > 3 * 60 && targetKmh > 40.0f) break;  // it can no longer hold the line
        }
        if (window.size() >= 120) {
            float sum = 0.0f;
            for (float a : window) sum += a;
            best = std::max(best, sum / static_cast<float>(window.size()) / kGravity);
            window.erase(window.begin());
        }
    }
    return best;
}

struct StepSteerResponse {
    float peakBodySlipDeg = kNotReached;  ///< (deg) largest body slip angle in the 4 s after the step, either side
    float yawRiseSeconds = kNotReached;   ///< (s) yaw rate from 10 % to 90 % of where it settles; NaN when it spins
    float steadyLateralG = kNotReached;   ///< (g) speed times the settled yaw rate
    bool spun = false;                    ///< body slip beyond 20 degrees: no steady state
};

/// The steered wheels step by `degrees` at `kmh` with the cruise control holding the speed.
inline StepSteerResponse StepSteer(std::shared_ptr<const vehicle::CarTemplate> car, float kmh = 150.0f,
                                   float degrees = 1.0f) {
    HandlingRig rig(std::move(car), -HandlingRig::kRoadHalfSize + 200.0f);
    StepSteerResponse response;
    if (!rig.CruiseAt(kmh, 3.0f)) return response;
    std::vector<float> yaw;
    float peakSlip = 0.0f;
    // The steer input for the angle is taken once, straight ahead: the lock the speed leaves does not change.
    const float steer = rig.SteerFor(degrees * kDegree);
    for (int i = 0; i < 4 * 60; ++i) {
        rig.Step({steer, rig.CruiseThrottle(kmh), 0.0f, 0.0f});
        yaw.push_back(rig.YawRate());
        peakSlip = std::max(peakSlip, std::fabs(rig.Dynamics().SlipAngle()));
    }
    response.peakBodySlipDeg = peakSlip / kDegree;
    response.spun = response.peakBodySlipDeg > 20.0f;
    if (response.spun) return response;
    float steady = 0.0f;
    const std::size_t last = yaw.size() - 30;  // the last half second
    for (std::size_t i = last; i < yaw.size(); ++i) steady += yaw[i];
    steady /= static_cast<float>(yaw.size() - last);
    response.steadyLateralG = std::fabs(steady) * kmh / 3.6f / kGravity;
    int at10 = -1, at90 = -1;
    for (std::size_t i = 0; i < yaw.size(); ++i) {
        const float share = yaw[i] / steady;
        if (at10 < 0 && share >= 0.1f) at10 = static_cast<int>(i);
        if (at90 < 0 && share >= 0.9f) at90 = static_cast<int>(i);
    }
    // Counted in whole steps: a yaw rate that jumps within one step rises in at most one step.
    if (at10 >= 0 && at90 >= 0) response.yawRiseSeconds = static_cast<float>(std::max(at90 - at10, 1)) * HandlingRig::kStep;
    return response;
}

struct LiftOffResponse {
    float slipAtLiftDeg = kNotReached;    ///< (deg) body slip when the throttle closed
    float rearBiteSeconds = kNotReached;  ///< (s) until the rear side force has made 90 % of its rise after lifting
    float rearGripSeconds = kNotReached;  ///< (s) until the rear tyres' slip angle is back within 3 degrees
};

/// A power slide on a left-hand bend from 60 km/h: a handbrake flick and full throttle break the rear away, and once
/// the body is 15 degrees sideways (within 1.5 s) the driver lifts off and lets go of the wheel.
inline LiftOffResponse LiftOffInASlide(std::shared_ptr<const vehicle::CarTemplate> car) {
    HandlingRig rig(std::move(car));
    LiftOffResponse response;
    const auto slip = [&] { return std::fabs(rig.Dynamics().SlipAngle()); };
    const auto rearSideForce = [&] { return rig.Dynamics().Wheel(2).sideForce + rig.Dynamics().Wheel(3).sideForce; };
    if (!rig.CruiseAt(60.0f, 1.0f)) return response;
    for (int i = 0; i < 90 && slip() < 15.0f * kDegree; ++i) rig.Step({-0.6f, 1.0f, 0.0f, i < 20 ? 1.0f : 0.0f});
    if (slip() < 15.0f * kDegree) return response;
    response.slipAtLiftDeg = slip() / kDegree;
    const float sliding = rearSideForce();
    std::vector<float> rear;  // side force of the rear axle after lifting (N)
    for (int i = 0; i < 4 * 60; ++i) {
        rig.Step({0.0f, 0.0f, 0.0f, 0.0f});
        if (i < 60) rear.push_back(rearSideForce());
        const float rearSlip = std::max(std::fabs(rig.Dynamics().Wheel(2).slipAngle), std::fabs(rig.Dynamics().Wheel(3).slipAngle));
        if (std::isnan(response.rearGripSeconds) && rearSlip < 3.0f * kDegree)
            response.rearGripSeconds = static_cast<float>(i + 1) * HandlingRig::kStep;
    }
    const float most = *std::max_element(rear.begin(), rear.end());
    for (std::size_t i = 0; i < rear.size(); ++i) {
        if (rear[i] >= sliding + 0.9f * (most - sliding)) {
            response.rearBiteSeconds = static_cast<float>(i + 1) * HandlingRig::kStep;
            break;
        }
    }
    return response;
}

}  // namespace vehicle_testing
