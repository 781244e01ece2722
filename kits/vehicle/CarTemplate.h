#pragma once
// A car's tuning as the raycast vehicle reads it (chassis, powertrain, brakes, steering, suspension, tyres,
// wheel layout, paint), loaded from resources/cars/<Name>.json. Axes are the engine's: +X right, +Y up,
// +Z forward; positions are relative to the centre of the chassis box.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/core/Resources.h"

namespace vehicle {

struct ChassisSettings {
    engine::Vec3 halfExtents{0.9f, 0.45f, 2.2f};          ///< (m) half width, height and length of the body box
    float mass = 1250.0f;                                  ///< (kg)
    engine::Vec3 centreOfMassOffset{0.0f, -0.2f, 0.05f};  ///< (m) from the box centre, inside the box; low keeps the car upright
};

struct PowertrainSettings {
    float maxTorque = 320.0f;  ///< (Nm) peak engine torque at the crank
    float idleRpm = 900.0f;    ///< (rpm)
    float maxRpm = 7000.0f;    ///< (rpm) rev limiter, above idleRpm
    std::vector<float> gearRatios{3.5f, 2.2f, 1.55f, 1.2f, 1.0f, 0.82f};  ///< forward gears, first to top, each below the last
    float reverseRatio = 3.3f;
    float finalDrive = 3.9f;  ///< differential ratio, multiplies every gear
};

struct SuspensionSettings {
    float restLength = 0.35f;            ///< (m) spring length with no load
    float stiffness = 45000.0f;          ///< (N/m) per wheel; the car's weight must not compress it beyond travel
    float compressionDamping = 2600.0f;  ///< (N·s/m) per wheel while the spring shortens
    float reboundDamping = 3400.0f;      ///< (N·s/m) per wheel while it lengthens
    float travel = 0.2f;                 ///< (m) how far the wheel moves either way from rest; at most restLength
};

struct TyreSettings {
    float frontFriction = 1.1f;  ///< grip coefficient; 1 is a road tyre on dry tarmac
    float rearFriction = 1.0f;   ///< below the front lets the tail step out into a drift
    float rollInfluence = 0.1f;  ///< 0..1, share of the side force that may roll the body; low keeps it on its wheels
};

struct WheelSettings {
    engine::Vec3 position{0.0f, 0.0f, 0.0f};  ///< (m) wheel centre with the spring at rest length
    bool driven = false;                      ///< the engine turns it
    bool steered = false;                     ///< the steering turns it
    bool handbrake = false;                   ///< the handbrake locks it
};

struct PaintMaterial {
    engine::Vec4 baseColor{1.0f, 1.0f, 1.0f, 1.0f};  ///< linear RGBA, each 0..1
};

struct CarTemplate : engine::Asset {
    static constexpr std::string_view kAssetType = "CarTemplate";
    /// Wheels are always listed in this order; the shop and the wheel colliders rely on it.
    enum WheelIndex : std::size_t { kFrontLeft, kFrontRight, kRearLeft, kRearRight, kWheelCount };

    std::string name;  ///< the car object's name; unique, the save keys ownership, paint and wheels by it
    ChassisSettings chassis;
    PowertrainSettings powertrain;
    float topSpeed = 220.0f;            ///< (km/h) the drive is cut above it
    float tractionAssistance = 0.3f;    ///< 0..1, share of wheelspin the traction control takes away
    float brakeTorque = 2000.0f;        ///< (Nm) per wheel at full brake
    float handbrakeTorque = 3500.0f;    ///< (Nm) per handbrake wheel
    float maxSteerAngle = 35.0f;        ///< (deg) steered wheel angle at full lock, 0..60
    float driftSlipAngle = 12.0f;       ///< (deg) body slip angle above which the car counts as drifting, 0..90
    SuspensionSettings suspension;
    TyreSettings tyres;
    float wheelRadius = 0.33f;  ///< (m) tyre outer radius; a fitted wheel set brings its own
    float wheelWidth = 0.225f;  ///< (m)
    std::vector<WheelSettings> wheels = DefaultWheels();  ///< exactly kWheelCount, in WheelIndex order
    PaintMaterial bodyPaint;

    /// Rear-driven layout matching the default chassis: front wheels steer, rear wheels take the handbrake.
    static std::vector<WheelSettings> DefaultWheels();

    /// What makes this template unusable for the vehicle, in words; empty when it is sound.
    std::string FirstProblem() const;

    /// Fields left out keep their defaults. A wrongly typed field or a template that fails FirstProblem throws,
    /// which Resources reports as a warning naming the file.
    static std::shared_ptr<CarTemplate> FromJson(const nlohmann::json& json);

    /// The weight on one wheel compresses its spring this far at rest, assuming an even spread. (m)
    float StaticSag() const;
};

}  // namespace vehicle
