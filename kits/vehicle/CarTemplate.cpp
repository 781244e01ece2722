#include "kits/vehicle/CarTemplate.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/JsonFields.h"

namespace vehicle {
namespace {

constexpr float kGravity = 9.81f;  // (m/s²)

bool Positive(engine::Vec3 v) { return v.x > 0.0f && v.y > 0.0f && v.z > 0.0f; }
bool Within(float value, float low, float high) { return value >= low && value <= high; }

std::string Show(engine::Vec3 v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }

}  // namespace

std::vector<WheelSettings> CarTemplate::DefaultWheels() {
    return {
        {{-0.78f, -0.28f, 1.35f}, false, true, false},
        {{0.78f, -0.28f, 1.35f}, false, true, false},
        {{-0.78f, -0.28f, -1.3f}, true, false, true},
        {{0.78f, -0.28f, -1.3f}, true, false, true},
    };
}

float CarTemplate::StaticSag() const { return chassis.mass * kGravity / (4.0f * suspension.stiffness); }

std::string CarTemplate::FirstProblem() const {
    if (name.empty()) return "name is empty";

    if (!Positive(chassis.halfExtents))
        return "chassis.halfExtents must all be above 0 m, got " + Show(chassis.halfExtents);
    if (!(chassis.mass > 0.0f)) return fmt::format("chassis.mass must be above 0 kg, got {}", chassis.mass);
    const engine::Vec3 com = glm::abs(chassis.centreOfMassOffset);
    if (com.x > chassis.halfExtents.x || com.y > chassis.halfExtents.y || com.z > chassis.halfExtents.z)
        return "chassis.centreOfMassOffset " + Show(chassis.centreOfMassOffset) + " lies outside the chassis box";

    const PowertrainSettings& p = powertrain;
    if (!(p.maxTorque > 0.0f)) return fmt::format("powertrain.maxTorque must be above 0 Nm, got {}", p.maxTorque);
    if (!(p.idleRpm > 0.0f)) return fmt::format("powertrain.idleRpm must be above 0, got {}", p.idleRpm);
    if (!(p.maxRpm > p.idleRpm))
        return fmt::format("powertrain.maxRpm ({}) must be above idleRpm ({})", p.maxRpm, p.idleRpm);
    if (p.gearRatios.empty()) return "powertrain.gearRatios must list at least one forward gear";
    for (std::size_t i = 0; i < p.gearRatios.size(); ++i) {
        if (!(p.gearRatios[i] > 0.0f))
            return fmt::format("powertrain.gearRatios[{}] must be above 0, got {}", i, p.gearRatios[i]);
        if (i > 0 && !(p.gearRatios[i] < p.gearRatios[i - 1]))
            return fmt::format("powertrain.gearRatios[{}] ({}) must be below the gear before it ({})", i,
                               p.gearRatios[i], p.gearRatios[i - 1]);
    }
    if (!(p.reverseRatio > 0.0f)) return fmt::format("powertrain.reverseRatio must be above 0, got {}", p.reverseRatio);
    if (!(p.finalDrive > 0.0f)) return fmt::format("powertrain.finalDrive must be above 0, got {}", p.finalDrive);

    if (!(topSpeed > 0.0f)) return fmt::format("topSpeed must be above 0 km/h, got {}", topSpeed);
    if (!Within(tractionAssistance, 0.0f, 1.0f))
        return fmt::format("tractionAssistance must be within 0..1, got {}", tractionAssistance);
    if (!(brakeTorque > 0.0f)) return fmt::format("brakeTorque must be above 0 Nm, got {}", brakeTorque);
    if (!(handbrakeTorque >= 0.0f)) return fmt::format("handbrakeTorque must not be negative, got {}", handbrakeTorque);
    if (!(maxSteerAngle > 0.0f && maxSteerAngle <= 60.0f))
        return fmt::format("maxSteerAngle must be above 0 and at most 60 degrees, got {}", maxSteerAngle);
    if (!(driftSlipAngle > 0.0f && driftSlipAngle < 90.0f))
        return fmt::format("driftSlipAngle must be between 0 and 90 degrees, got {}", driftSlipAngle);

    const SuspensionSettings& s = suspension;
    if (!(s.restLength > 0.0f)) return fmt::format("suspension.restLength must be above 0 m, got {}", s.restLength);
    if (!(s.stiffness > 0.0f)) return fmt::format("suspension.stiffness must be above 0 N/m, got {}", s.stiffness);
    if (!(s.compressionDamping >= 0.0f) || !(s.reboundDamping >= 0.0f))
        return fmt::format("suspension damping must not be negative, got {} and {}", s.compressionDamping,
                           s.reboundDamping);
    if (!(s.travel > 0.0f && s.travel <= s.restLength))
        return fmt::format("suspension.travel must be above 0 and at most restLength ({} m), got {}", s.restLength,
                           s.travel);
    if (!(StaticSag() < s.travel))
        return fmt::format("suspension.stiffness {} N/m is too soft for {} kg: the car would sit {} m down, "
                           "beyond its travel of {} m",
                           s.stiffness, chassis.mass, StaticSag(), s.travel);

    if (!(tyres.frontFriction > 0.0f) || !(tyres.rearFriction > 0.0f))
        return fmt::format("tyre friction must be above 0, got front {} and rear {}", tyres.frontFriction,
                           tyres.rearFriction);
    if (!Within(tyres.rollInfluence, 0.0f, 1.0f))
        return fmt::format("tyres.rollInfluence must be within 0..1, got {}", tyres.rollInfluence);

    if (!(wheelRadius > 0.0f)) return fmt::format("wheelRadius must be above 0 m, got {}", wheelRadius);
    if (!(wheelWidth > 0.0f)) return fmt::format("wheelWidth must be above 0 m, got {}", wheelWidth);
    if (wheels.size() != kWheelCount)
        return fmt::format("wheels must list {} wheels (front left, front right, rear left, rear right), got {}",
                           static_cast<std::size_t>(kWheelCount), wheels.size());
    const auto at = [&](WheelIndex i) { return wheels[i].position; };
    if (!(at(kFrontLeft).x < at(kFrontRight).x) || !(at(kRearLeft).x < at(kRearRight).x))
        return "wheels are out of order: each left wheel must lie left (-X) of its right wheel";
    if (!(std::min(at(kFrontLeft).z, at(kFrontRight).z) > std::max(at(kRearLeft).z, at(kRearRight).z)))
        return "wheels are out of order: the front wheels must lie ahead (+Z) of the rear wheels";
    bool anyDriven = false;
    bool anySteered = false;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        anyDriven = anyDriven || wheels[i].driven;
        anySteered = anySteered || wheels[i].steered;
        // The body box must stay off the ground with the car's weight on the springs.
        const float groundClearance = -chassis.halfExtents.y - (wheels[i].position.y - wheelRadius + StaticSag());
        if (!(groundClearance > 0.0f))
            return fmt::format("wheels[{}] at height {} m with radius {} m leaves the chassis on the ground", i,
                               wheels[i].position.y, wheelRadius);
    }
    if (!anyDriven) return "no wheel is driven";
    if (!anySteered) return "no wheel is steered";

    for (glm::length_t i = 0; i < 4; ++i) {
        if (!Within(bodyPaint.baseColor[i], 0.0f, 1.0f))
            return fmt::format("bodyPaint.baseColor components must be within 0..1, got {}", bodyPaint.baseColor[i]);
    }
    return {};
}

std::shared_ptr<CarTemplate> CarTemplate::FromJson(const nlohmann::json& data) {
    auto car = std::make_shared<CarTemplate>();
    // Templates are authored by hand, so every field is checked for its own JSON type and named when wrong.
    const engine::JsonFields fields(data);
    fields.Read("name", car->name);

    const auto chassis = fields.Object("chassis");
    chassis.Read("halfExtents", car->chassis.halfExtents);
    chassis.Read("mass", car->chassis.mass);
    chassis.Read("centreOfMassOffset", car->chassis.centreOfMassOffset);

    const auto powertrain = fields.Object("powertrain");
    powertrain.Read("maxTorque", car->powertrain.maxTorque);
    powertrain.Read("idleRpm", car->powertrain.idleRpm);
    powertrain.Read("maxRpm", car->powertrain.maxRpm);
    powertrain.Read("gearRatios", car->powertrain.gearRatios);
    powertrain.Read("reverseRatio", car->powertrain.reverseRatio);
    powertrain.Read("finalDrive", car->powertrain.finalDrive);

    fields.Read("topSpeed", car->topSpeed);
    fields.Read("tractionAssistance", car->tractionAssistance);
    fields.Read("brakeTorque", car->brakeTorque);
    fields.Read("handbrakeTorque", car->handbrakeTorque);
    fields.Read("maxSteerAngle", car->maxSteerAngle);
    fields.Read("driftSlipAngle", car->driftSlipAngle);

    const auto suspension = fields.Object("suspension");
    suspension.Read("restLength", car->suspension.restLength);
    suspension.Read("stiffness", car->suspension.stiffness);
    suspension.Read("compressionDamping", car->suspension.compressionDamping);
    suspension.Read("reboundDamping", car->suspension.reboundDamping);
    suspension.Read("travel", car->suspension.travel);

    const auto tyres = fields.Object("tyres");
    tyres.Read("frontFriction", car->tyres.frontFriction);
    tyres.Read("rearFriction", car->tyres.rearFriction);
    tyres.Read("rollInfluence", car->tyres.rollInfluence);

    fields.Read("wheelRadius", car->wheelRadius);
    fields.Read("wheelWidth", car->wheelWidth);
    // A listed layout replaces the default one whole: flags left out of a wheel are off, not inherited.
    std::vector<WheelSettings> wheels;
    const bool listed = fields.ForEachObject("wheels", [&](const engine::JsonFields& item) {
        WheelSettings wheel;
        item.Read("position", wheel.position);
        item.Read("driven", wheel.driven);
        item.Read("steered", wheel.steered);
        item.Read("handbrake", wheel.handbrake);
        wheels.push_back(wheel);
    });
    if (listed) car->wheels = std::move(wheels);

    fields.Object("bodyPaint").Read("baseColor", car->bodyPaint.baseColor);

    if (const std::string problem = car->FirstProblem(); !problem.empty()) {
        const std::string named = car->name.empty() ? std::string("without a name") : car->name;
        throw engine::JsonFieldError("car template " + named + ": " + problem);
    }
    return car;
}

}  // namespace vehicle
