#include "kits/vehicle/CarTemplate.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vehicle {
namespace {

using nlohmann::json;

constexpr float kGravity = 9.81f;  // (m/s²)

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

std::string Join(std::string_view path, std::string_view key) {
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

// nlohmann would quietly turn true into 1.0 and "3" into an error without the field's name; templates are
// authored by hand, so every field is checked for its own JSON type and named when it is wrong.
float AsFloat(const json& value, const std::string& where) {
    if (!value.is_number()) Fail(where + " must be a number");
    const auto result = static_cast<float>(value.get<double>());
    if (!std::isfinite(result)) Fail(where + " is out of range");
    return result;
}

const json* Find(const json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void Read(const json& object, std::string_view path, std::string_view key, float& out) {
    if (const json* value = Find(object, key)) out = AsFloat(*value, Join(path, key));
}

void Read(const json& object, std::string_view path, std::string_view key, bool& out) {
    if (const json* value = Find(object, key)) {
        if (!value->is_boolean()) Fail(Join(path, key) + " must be true or false");
        out = value->get<bool>();
    }
}

void Read(const json& object, std::string_view path, std::string_view key, std::string& out) {
    if (const json* value = Find(object, key)) {
        if (!value->is_string()) Fail(Join(path, key) + " must be a text");
        out = value->get<std::string>();
    }
}

template <glm::length_t N, glm::qualifier Q>
void Read(const json& object, std::string_view path, std::string_view key, glm::vec<N, float, Q>& out) {
    if (const json* value = Find(object, key)) {
        const std::string where = Join(path, key);
        if (!value->is_array() || value->size() != static_cast<std::size_t>(N))
            Fail(fmt::format("{} must be an array of {} numbers", where, N));
        for (glm::length_t i = 0; i < N; ++i) out[i] = AsFloat((*value)[static_cast<std::size_t>(i)], where);
    }
}

void Read(const json& object, std::string_view path, std::string_view key, std::vector<float>& out) {
    if (const json* value = Find(object, key)) {
        const std::string where = Join(path, key);
        if (!value->is_array()) Fail(where + " must be an array of numbers");
        out.clear();
        for (const json& item : *value) out.push_back(AsFloat(item, where));
    }
}

// A nested object; an absent one reads as empty so its struct keeps every default.
const json& Section(const json& object, std::string_view path, std::string_view key) {
    static const json kEmpty = json::object();
    const json* value = Find(object, key);
    if (!value) return kEmpty;
    if (!value->is_object()) Fail(Join(path, key) + " must be an object");
    return *value;
}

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

std::shared_ptr<CarTemplate> CarTemplate::FromJson(const json& data) {
    auto car = std::make_shared<CarTemplate>();
    Read(data, "", "name", car->name);

    const auto& chassis = Section(data, "", "chassis");
    Read(chassis, "chassis", "halfExtents", car->chassis.halfExtents);
    Read(chassis, "chassis", "mass", car->chassis.mass);
    Read(chassis, "chassis", "centreOfMassOffset", car->chassis.centreOfMassOffset);

    const auto& powertrain = Section(data, "", "powertrain");
    Read(powertrain, "powertrain", "maxTorque", car->powertrain.maxTorque);
    Read(powertrain, "powertrain", "idleRpm", car->powertrain.idleRpm);
    Read(powertrain, "powertrain", "maxRpm", car->powertrain.maxRpm);
    Read(powertrain, "powertrain", "gearRatios", car->powertrain.gearRatios);
    Read(powertrain, "powertrain", "reverseRatio", car->powertrain.reverseRatio);
    Read(powertrain, "powertrain", "finalDrive", car->powertrain.finalDrive);

    Read(data, "", "topSpeed", car->topSpeed);
    Read(data, "", "tractionAssistance", car->tractionAssistance);
    Read(data, "", "brakeTorque", car->brakeTorque);
    Read(data, "", "handbrakeTorque", car->handbrakeTorque);
    Read(data, "", "maxSteerAngle", car->maxSteerAngle);
    Read(data, "", "driftSlipAngle", car->driftSlipAngle);

    const auto& suspension = Section(data, "", "suspension");
    Read(suspension, "suspension", "restLength", car->suspension.restLength);
    Read(suspension, "suspension", "stiffness", car->suspension.stiffness);
    Read(suspension, "suspension", "compressionDamping", car->suspension.compressionDamping);
    Read(suspension, "suspension", "reboundDamping", car->suspension.reboundDamping);
    Read(suspension, "suspension", "travel", car->suspension.travel);

    const auto& tyres = Section(data, "", "tyres");
    Read(tyres, "tyres", "frontFriction", car->tyres.frontFriction);
    Read(tyres, "tyres", "rearFriction", car->tyres.rearFriction);
    Read(tyres, "tyres", "rollInfluence", car->tyres.rollInfluence);

    Read(data, "", "wheelRadius", car->wheelRadius);
    Read(data, "", "wheelWidth", car->wheelWidth);
    if (const auto* wheels = Find(data, "wheels")) {
        if (!wheels->is_array()) Fail("wheels must be an array");
        car->wheels.clear();
        for (std::size_t i = 0; i < wheels->size(); ++i) {
            const std::string path = fmt::format("wheels[{}]", i);
            const auto& item = (*wheels)[i];
            if (!item.is_object()) Fail(path + " must be an object");
            WheelSettings wheel;
            Read(item, path, "position", wheel.position);
            Read(item, path, "driven", wheel.driven);
            Read(item, path, "steered", wheel.steered);
            Read(item, path, "handbrake", wheel.handbrake);
            car->wheels.push_back(wheel);
        }
    }

    Read(Section(data, "", "bodyPaint"), "bodyPaint", "baseColor", car->bodyPaint.baseColor);

    if (const std::string problem = car->FirstProblem(); !problem.empty())
        Fail("car template " + (car->name.empty() ? std::string("without a name") : car->name) + ": " + problem);
    return car;
}

}  // namespace vehicle
