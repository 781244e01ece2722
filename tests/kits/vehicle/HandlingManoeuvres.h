#pragma once
// The handling test drives, header only (the handling benchmark and the handling tests share them): each builds a
// headless runtime with a physics world and a wide flat dry road, spawns one car on it and drives one manoeuvre on
// the real vehicle model, returning the figure a vehicle dynamics textbook quotes for it. The counter-steer assist
// is off and the traction control at the car's own setting, so the figures are the car's as it ships: straight-line
// performance, braking, steady cornering, the response to a small step of the steering at speed, a sine-with-dwell
// swerve and how the rear behaves when the throttle is lifted in a slide. The held drift on a circle runs with the
// assist on and off, since holding a drift is what the assist is for.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Units.h"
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
    /// One step on whatever the car's own drivers (a PlayerDriver, say) write into its inputs.
    void StepWithItsDrivers() { runtime.Step(kStep); }
    /// The rig's runtime, for systems a drive adds to it (the input system for a player).
    engine::Runtime& OwnRuntime() { return runtime; }
    /// (km/h) of the body along the ground, any direction.
    float SpeedKmh() { return engine::Kmh(Dynamics().Speed()); }
    /// (rad/s) about the vertical, positive turning right.
    float YawRate() { return static_cast<float>(Body().getAngularVelocity().y()); }
    float X() { return static_cast<float>(Body().getCenterOfMassPosition().x()); }
    float Z() { return static_cast<float>(Body().getCenterOfMassPosition().z()); }
    /// The steer input that turns the steered wheels to `angle` (rad, positive right) now.
    float SteerFor(float angle) { return Dynamics().SteerInputFor(angle, false); }
    /// Throttle that holds `kmh`, a plain proportional cruise control.
    float CruiseThrottle(float kmh) { return std::clamp(0.15f * (kmh - SpeedKmh()) + 0.25f, 0.0f, 1.0f); }

    /// (rad, positive right) the car's nose and its path (where it is going) in the ground plane, 0 along +Z.
    float NoseHeading() {
        const btVector3 forward = Body().getCenterOfMassTransform().getBasis().getColumn(2);
        return std::atan2(static_cast<float>(forward.x()), static_cast<float>(forward.z()));
    }
    float PathHeading() { return NoseHeading() + Dynamics().SlipAngle(); }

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
constexpr float kDegree = engine::kDegreesToRadians;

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
    const float start = rig.Z() - engine::MetresPerSecond(rig.SpeedKmh() - 100.0f) * HandlingRig::kStep * 0.5f;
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
    return engine::MetresPerSecond(start - rig.SpeedKmh()) / 2.0f / kGravity;
}

/// A circle on the road run clockwise, seen from above, and a pure-pursuit steer towards a point further round it.
struct Circle {
    float cx = 0.0f, cz = 0.0f, radius = 1.0f;  ///< (m)

    /// The circle whose line passes through the car heading along it, with its centre to the car's right.
    static Circle RightOf(HandlingRig& rig, float radius) { return {rig.X() + radius, rig.Z(), radius}; }
    /// (m) from the centre to the car.
    float Distance(HandlingRig& rig) const { return std::hypot(rig.X() - cx, rig.Z() - cz); }
    /// (rad, positive right) the steered wheels' angle from `heading` (the nose, or the path in a slide) that
    /// pursues the point `ahead` m further round, for a car of this wheelbase.
    float PursuitAngle(HandlingRig& rig, float heading, float wheelBase, float ahead) const {
        const float around = std::atan2(rig.X() - cx, rig.Z() - cz) + ahead / radius;
        const float tx = cx + radius * std::sin(around), tz = cz + radius * std::cos(around);
        const float bearing = std::remainder(std::atan2(tx - rig.X(), tz - rig.Z()) - heading, engine::kTwoPi);
        const float look = std::hypot(tx - rig.X(), tz - rig.Z());
        return std::atan(2.0f * wheelBase * std::sin(bearing) / std::max(look, 1.0f));
    }
};

struct SkidpadResponse {
    float lateralG = 0.0f;                ///< (g) the best two-second average on the line
    float outerLoadShare = kNotReached;   ///< share of the four tyre loads the outer wheels carry over that stretch
    float rigidOuterShare = kNotReached;  ///< the same from the rigid-body transfer, 0.5 + a h / (g track)
};

/// The highest steady lateral acceleration the car holds on a circle of `radius` m, run clockwise: the speed
/// rises by 1 km/h every two seconds while a path follower steers for the circle; the result is the best two-second
/// average of speed² over radius while the car stays within a metre of the line. Over that stretch the outer
/// (left) wheels' share of the tyre loads is set against what a rigid body's weight transfer gives, m a h / track
/// over m g on top of the half, with h the centre of mass above the road and the track the axles' mean.
inline SkidpadResponse Skidpad(std::shared_ptr<const vehicle::CarTemplate> car, float radius = 50.0f) {
    const float wheelBase = car->wheels[0].position.z - car->wheels[2].position.z;
    const float track = 0.5f * (std::fabs(car->wheels[1].position.x - car->wheels[0].position.x) +
                                std::fabs(car->wheels[3].position.x - car->wheels[2].position.x));
    HandlingRig rig(std::move(car));
    // The circle's centre lies to the car's right, so it starts on the line heading along it.
    const Circle circle = Circle::RightOf(rig, radius);
    float targetKmh = 30.0f;
    float best = 0.0f;
    SkidpadResponse response;
    std::vector<float> window;  // lateral acceleration of the last two seconds while on the line (m/s²)
    std::vector<float> outerShares, heights;  // over the same steps: outer wheels' load share, centre of mass (m)
    int offLine = 0;
    for (int i = 0; i < 240 * 60; ++i) {
        const float distance = circle.Distance(rig);
        const float error = distance - radius;  // positive outside the line
        // Pure pursuit towards a point 10 m further round the circle.
        const float wheel = circle.PursuitAngle(rig, rig.NoseHeading(), wheelBase, 10.0f);
        const float kmh = rig.SpeedKmh();
        const vehicle::CarDynamics& dynamics = rig.Dynamics();
        const float outer = dynamics.Wheel(0).load + dynamics.Wheel(2).load;
        const float total = outer + dynamics.Wheel(1).load + dynamics.Wheel(3).load;
        const float height = static_cast<float>(rig.Body().getCenterOfMassPosition().y());
        rig.Step({rig.SteerFor(wheel), rig.CruiseThrottle(targetKmh), 0.0f, 0.0f});
        targetKmh += 0.5f * HandlingRig::kStep;
        const float v = engine::MetresPerSecond(kmh);
        if (std::fabs(error) < 1.0f && std::fabs(kmh - targetKmh) < 3.0f) {
            window.push_back(v * v / distance);
            outerShares.push_back(total > 0.0f ? outer / total : 0.5f);
            heights.push_back(height);
            offLine = 0;
        } else {
            window.clear();
            outerShares.clear();
            heights.clear();
            if (++offLine > 3 * 60 && targetKmh > 40.0f) break;  // it can no longer hold the line
        }
        if (window.size() >= 120) {
            float sum = 0.0f;
            for (float a : window) sum += a;
            const float g = sum / static_cast<float>(window.size()) / kGravity;
            if (g > best) {
                float share = 0.0f, h = 0.0f;
                for (std::size_t k = 0; k < outerShares.size(); ++k) {
                    share += outerShares[k];
                    h += heights[k];
                }
                response.outerLoadShare = share / static_cast<float>(outerShares.size());
                response.rigidOuterShare = 0.5f + g * (h / static_cast<float>(heights.size())) / track;
            }
            best = std::max(best, g);
            window.erase(window.begin());
            outerShares.erase(outerShares.begin());
            heights.erase(heights.begin());
        }
    }
    response.lateralG = best;
    return response;
}

/// (g) the skidpad's steady lateral acceleration alone.
inline float SkidpadLateralG(std::shared_ptr<const vehicle::CarTemplate> car, float radius = 50.0f) {
    return Skidpad(std::move(car), radius).lateralG;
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

struct SineWithDwellResponse {
    float amplitudeDeg = kNotReached;       ///< (deg) of the steered wheels: 6.5 times what asks for 0.3 g
    float peakYawRate = kNotReached;        ///< (rad/s) the largest, either side, during and after the swerve
    float yawRatioAfter1s = kNotReached;    ///< yaw rate 1 s after the wheels are straight again, over the peak
    float yawRatioAfter175s = kNotReached;  ///< the same 1.75 s after
    float peakBodySlipDeg = kNotReached;    ///< (deg) largest body slip angle, either side
    bool spun = false;                      ///< still turning after 1.75 s, or turned beyond 90 degrees of slip
};

/// The sine-with-dwell swerve at `kmh`, coasting from its start, with the counter-steer assist on or off: the
/// driver's hands (the steer input that turns the wheels so far without the assist) follow a 0.7 Hz sine, dwell
/// half a second at its second peak and come back straight, the swerve of the standard stability test. The car
/// should stop turning soon after: the yaw rate 1 s after the wheels are straight within 35 % of its peak, 1.75 s
/// after within 20 %. The amplitude is 6.5 times the wheel angle at which a slowly rising steer first turns the car
/// at 0.3 g at that speed.
inline SineWithDwellResponse SineWithDwell(std::shared_ptr<const vehicle::CarTemplate> car, bool assist,
                                           float kmh = 80.0f) {
    HandlingRig rig(std::move(car), -HandlingRig::kRoadHalfSize + 200.0f);
    rig.Car().counterSteerAssist = assist;
    SineWithDwellResponse response;
    if (!rig.CruiseAt(kmh, 2.0f)) return response;
    // Slowly rising steer, 1 degree a second at the wheels, until the car turns at 0.3 g.
    float angle = 0.0f;
    for (int i = 0; i < 10 * 60; ++i) {
        angle += kDegree * HandlingRig::kStep;
        rig.Step({rig.SteerFor(-angle), rig.CruiseThrottle(kmh), 0.0f, 0.0f});
        if (std::fabs(rig.YawRate()) * rig.Dynamics().Speed() >= 0.3f * kGravity) break;
    }
    const float amplitude = 6.5f * angle;
    response.amplitudeDeg = amplitude / kDegree;
    // Straight again at the speed, then the swerve: left first.
    if (!rig.CruiseAt(kmh, 3.0f)) return response;
    constexpr float kFrequency = 0.7f, kDwell = 0.5f, kAfter = 3.0f;  // (Hz), (s), (s)
    const float quarter = 0.25f / kFrequency;
    const float done = 4.0f * quarter + kDwell;  // (s) the wheels are straight again
    float peakYaw = 0.0f, peakSlip = 0.0f;
    std::vector<float> yaw;
    for (int i = 0; i < static_cast<int>((done + kAfter) * 60.0f); ++i) {
        const float t = static_cast<float>(i) * HandlingRig::kStep;
        float wheel = 0.0f;
        if (t < 3.0f * quarter) wheel = -amplitude * std::sin(2.0f * 3.14159265f * kFrequency * t);
        else if (t < 3.0f * quarter + kDwell) wheel = amplitude;
        else if (t < done) wheel = -amplitude * std::sin(2.0f * 3.14159265f * kFrequency * (t - kDwell));
        rig.Step({rig.SteerFor(wheel), 0.0f, 0.0f, 0.0f});
        yaw.push_back(rig.YawRate());
        peakYaw = std::max(peakYaw, std::fabs(rig.YawRate()));
        peakSlip = std::max(peakSlip, std::fabs(rig.Dynamics().SlipAngle()));
    }
    const auto yawAt = [&](float t) { return std::fabs(yaw[std::min(yaw.size() - 1, static_cast<std::size_t>(t * 60.0f))]); };
    response.peakYawRate = peakYaw;
    response.yawRatioAfter1s = yawAt(done + 1.0f) / std::max(peakYaw, 1e-3f);
    response.yawRatioAfter175s = yawAt(done + 1.75f) / std::max(peakYaw, 1e-3f);
    response.peakBodySlipDeg = peakSlip / kDegree;
    response.spun = response.peakBodySlipDeg > 90.0f || response.yawRatioAfter175s > 0.2f;
    return response;
}

struct DriftHoldResponse {
    float heldSeconds = 0.0f;             ///< (s) the longest stretch 20-40 degrees sideways near the line
    float meanSlipDeg = kNotReached;      ///< (deg) body slip over that stretch
    float meanSpeedKmh = kNotReached;     ///< (km/h) over that stretch
    float meanYawRate = kNotReached;      ///< (rad/s) over that stretch
    float worstLineErrorM = kNotReached;  ///< (m) furthest from the circle's line during that stretch
};

/// A 30-degree drift held on a circle of `radius` m for 12 s with a simple controller, the counter-steer assist on
/// or off. The car runs the circle on grip at 45 km/h (half throttle at most: full throttle in first gear on the bend
/// would spin the rear out) and a handbrake flick swings the tail out. Then the steering holds the slip, as a driver
/// does: from where the wheels rest (where the assist puts them, or in line with where the front axle is going
/// without it) into the bend when the slip coming (the slip plus its growth from the body's yaw beyond the circle's
/// turn) falls short of 30 degrees, out of it when it runs past. The throttle holds the speed a sliding car keeps on
/// the circle, less when it runs wide, and adds some for a slip that falls short; running wide also asks for a
/// little more angle, which points the nose in and scrubs speed. The controller asks for wheel angles, as the
/// autopilot does, so with the assist on the assist's yaw help comes on top.
/// Counted while the slip stays within 20-40 degrees and the car within `lineTolerance` m of the circle's line.
/// `watch`, when given, sees the rig after each step of the held drift (the step index from 0), to take its state.
inline DriftHoldResponse HoldDriftOnCircle(std::shared_ptr<const vehicle::CarTemplate> car, bool assist,
                                           float radius = 30.0f, float lineTolerance = 6.0f,
                                           const std::function<void(HandlingRig&, int)>& watch = {}) {
    const float wheelBase = car->wheels[0].position.z - car->wheels[2].position.z;
    const float lock = car->maxSteerAngle * kDegree;
    HandlingRig rig(std::move(car));
    rig.Car().counterSteerAssist = assist;
    vehicle::CarDynamics& dynamics = rig.Dynamics();
    DriftHoldResponse response;
    const Circle circle = Circle::RightOf(rig, radius);
    const float wanted = 30.0f * kDegree;
    // Positive with the tail out to the left, as it swings round the right-hand circle.
    const auto heldSlip = [&] { return -dynamics.SlipAngle(); };
    for (int i = 0; i < 8 * 60; ++i) {
        const float wheel = circle.PursuitAngle(rig, rig.NoseHeading(), wheelBase, 8.0f);
        rig.Step({dynamics.SteerInputFor(wheel, assist), std::min(rig.CruiseThrottle(45.0f), 0.5f), 0.0f, 0.0f});
    }
    for (int i = 0; i < 60 && heldSlip() < 0.6f * wanted; ++i)
        rig.Step({dynamics.SteerInputFor(0.6f * lock, assist), 0.0f, 0.0f, 1.0f});

    // (m/s) what a car sliding at 0.8 g keeps on the circle
    const float slidingSpeed = std::sqrt(0.8f * kGravity * radius);
    float run = 0.0f, slipSum = 0.0f, speedSum = 0.0f, yawSum = 0.0f, worst = 0.0f;
    int samples = 0;
    for (int i = 0; i < 12 * 60; ++i) {
        const float outside = circle.Distance(rig) - radius;  // (m) positive outside the line
        const float coming = heldSlip() + 0.2f * (rig.YawRate() - dynamics.Speed() / radius);
        const float shortBy = wanted + 2.0f * kDegree * outside - coming;  // (rad)
        const float speedShort = slidingSpeed - 0.3f * outside - dynamics.Speed();  // (m/s)
        const float pedal = std::clamp(0.4f + 0.4f * speedShort + shortBy, 0.0f, 1.0f);
        // Where the front axle is going, from the nose: the steered wheels' heading plus their slip angle.
        const float frontPath =
            dynamics.SteerAngle() + 0.5f * (dynamics.Wheel(0).slipAngle + dynamics.Wheel(1).slipAngle);
        const float rest = assist ? dynamics.WheelAngleFor(0.0f, true) : frontPath;
        rig.Step({dynamics.SteerInputFor(rest + 3.0f * shortBy, assist), pedal, 0.0f, 0.0f});
        if (watch) watch(rig, i);

        const float slip = heldSlip();
        const float lineError = std::fabs(circle.Distance(rig) - radius);
        if (slip > 20.0f * kDegree && slip < 40.0f * kDegree && lineError < lineTolerance) {
            run += HandlingRig::kStep;
            slipSum += slip;
            speedSum += rig.SpeedKmh();
            yawSum += std::fabs(rig.YawRate());
            worst = std::max(worst, lineError);
            ++samples;
            if (run > response.heldSeconds) {
                response.heldSeconds = run;
                response.meanSlipDeg = slipSum / static_cast<float>(samples) / kDegree;
                response.meanSpeedKmh = speedSum / static_cast<float>(samples);
                response.meanYawRate = yawSum / static_cast<float>(samples);
                response.worstLineErrorM = worst;
            }
        } else {
            run = slipSum = speedSum = yawSum = worst = 0.0f;
            samples = 0;
        }
    }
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
