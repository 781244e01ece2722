#include "kits/vehicle/AutopilotSettings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"

namespace vehicle {
namespace {

/// One value of the settings and the range a sane file keeps it in, both ends included.
struct Field {
    std::string_view key;
    float* value;
    float low;
    float high;
};

/// A section of the file ("steering", ...) and its values.
struct Section {
    std::string_view name;
    std::vector<Field> fields;
};

/// Every value of `s` with its range, in the sections and the order the file lists them.
std::vector<Section> Layout(AutopilotSettings& s) {
    auto& steer = s.steering;
    auto& speed = s.speed;
    auto& drift = s.drift;
    auto& flick = s.flick;
    auto& hold = s.hold;
    auto& exit = s.exit;
    auto& rescue = s.recovery;
    // The look-ahead clamp needs its least value below its greatest, the straight radius is gentler than the drift
    // radius and the speeds are read at steps above 0: ranges that do not overlap keep each pair in order.
    return {
        {"steering",
         {{"projectWindow", &steer.projectWindow, 5.0f, 200.0f},
          {"lookAheadBase", &steer.lookAheadBase, 0.0f, 20.0f},
          {"lookAheadPerSpeed", &steer.lookAheadPerSpeed, 0.0f, 2.0f},
          {"lookAheadMin", &steer.lookAheadMin, 1.0f, 10.0f},
          {"lookAheadMax", &steer.lookAheadMax, 10.0f, 100.0f},
          {"pathPursuitSpeed", &steer.pathPursuitSpeed, 0.0f, 10.0f}}},
        {"speed",
         {{"braking", &speed.braking, 1.0f, 15.0f},
          {"planAhead", &speed.planAhead, 0.0f, 2.0f},
          {"readStep", &speed.readStep, 0.5f, 20.0f},
          {"readBeyond", &speed.readBeyond, 0.0f, 50.0f},
          {"stopBeforeEnd", &speed.stopBeforeEnd, 0.0f, 20.0f},
          {"cruiseThrottle", &speed.cruiseThrottle, 0.0f, 1.0f},
          {"throttlePerSpeed", &speed.throttlePerSpeed, 0.0f, 5.0f},
          {"brakeAbove", &speed.brakeAbove, 0.0f, 5.0f},
          {"brakePerSpeed", &speed.brakePerSpeed, 0.0f, 5.0f}}},
        {"drift",
         {{"minSpeedKmh", &drift.minSpeedKmh, 0.0f, 200.0f},
          {"bendRadius", &drift.bendRadius, 5.0f, 100.0f},
          {"straightRadius", &drift.straightRadius, 100.0f, 1000.0f},
          {"speedShare", &drift.speedShare, 0.3f, 1.0f},
          {"bendAheadTime", &drift.bendAheadTime, 0.0f, 3.0f},
          {"bendAheadMin", &drift.bendAheadMin, 0.0f, 50.0f},
          {"bendHereAhead", &drift.bendHereAhead, 0.0f, 20.0f},
          {"entryOverspeed", &drift.entryOverspeed, 0.0f, 20.0f},
          {"entryMaxSlip", &drift.entryMaxSlip, 0.0f, 1.0f},
          {"gripSlip", &drift.gripSlip, 0.01f, 1.0f},
          {"slideThrottleCut", &drift.slideThrottleCut, 0.0f, 50.0f},
          {"cooldown", &drift.cooldown, 0.0f, 10.0f},
          {"spinSlip", &drift.spinSlip, 0.5f, 3.2f}}},
        {"flick",
         {{"steerShare", &flick.steerShare, 0.0f, 1.0f},
          {"endSlip", &flick.endSlip, 0.0f, 1.5f},
          {"maxTime", &flick.maxTime, 0.05f, 3.0f}}},
        {"hold",
         {{"angle", &hold.angle, 0.05f, 1.2f},
          {"anglePerOverspeed", &hold.anglePerOverspeed, 0.0f, 0.5f},
          {"maxAngle", &hold.maxAngle, 0.1f, 1.5f},
          {"throttle", &hold.throttle, 0.0f, 1.0f},
          {"throttlePerAngle", &hold.throttlePerAngle, 0.0f, 10.0f},
          {"throttlePerGrowth", &hold.throttlePerGrowth, 0.0f, 10.0f},
          {"trimPerSpeed", &hold.trimPerSpeed, 0.0f, 5.0f},
          {"trimMaxCut", &hold.trimMaxCut, 0.0f, 1.0f},
          {"trimMaxAdd", &hold.trimMaxAdd, 0.0f, 1.0f},
          {"liftBeyond", &hold.liftBeyond, 0.0f, 1.5f},
          {"steerPerAngle", &hold.steerPerAngle, 0.0f, 10.0f},
          {"slipLookAhead", &hold.slipLookAhead, 0.0f, 2.0f},
          {"noSlideTime", &hold.noSlideTime, 0.0f, 5.0f},
          {"noSlideAngle", &hold.noSlideAngle, 0.0f, 1.0f},
          {"maxSlip", &hold.maxSlip, 0.2f, 3.2f},
          {"wrongSlip", &hold.wrongSlip, 0.0f, 1.5f},
          {"minSpeedShare", &hold.minSpeedShare, 0.0f, 1.0f},
          {"maxTime", &hold.maxTime, 0.5f, 60.0f}}},
        {"exit",
         {{"liftSlip", &exit.liftSlip, 0.0f, 3.2f},
          {"throttle", &exit.throttle, 0.0f, 1.0f},
          {"maxTime", &exit.maxTime, 0.1f, 20.0f},
          {"regripThrottle", &exit.regripThrottle, 0.0f, 1.0f},
          {"regripTime", &exit.regripTime, 0.01f, 10.0f}}},
        {"recovery",
         {{"turnRoundSpeed", &rescue.turnRoundSpeed, 0.0f, 30.0f},
          {"turnRoundBearing", &rescue.turnRoundBearing, 0.5f, 3.2f},
          {"turnRoundThrottle", &rescue.turnRoundThrottle, 0.0f, 1.0f},
          {"rollBackSlip", &rescue.rollBackSlip, 1.0f, 3.2f},
          {"rollBackThrottle", &rescue.rollBackThrottle, 0.0f, 1.0f},
          {"offPathBearing", &rescue.offPathBearing, 0.5f, 3.2f},
          {"offPathBrake", &rescue.offPathBrake, 0.0f, 1.0f},
          {"stuckSpeed", &rescue.stuckSpeed, 0.0f, 10.0f},
          {"stuckThrottle", &rescue.stuckThrottle, 0.0f, 1.0f},
          {"stuckTime", &rescue.stuckTime, 0.1f, 10.0f},
          {"reverseTime", &rescue.reverseTime, 0.0f, 10.0f},
          {"reverseBrake", &rescue.reverseBrake, 0.0f, 1.0f},
          {"parkPlannedSpeed", &rescue.parkPlannedSpeed, 0.0f, 5.0f},
          {"parkSpeed", &rescue.parkSpeed, 0.0f, 10.0f}}},
    };
}

/// Reads the section's values into place; each one that is missing, mistyped or out of range stays as it was.
void ReadSection(const engine::JsonFields& fields, const Section& section, std::vector<std::string>& problems) {
    for (const Field& field : section.fields) {
        const float fallback = *field.value;
        if (!fields.Has(field.key)) {
            problems.push_back(fmt::format("{} is missing; using {}", fields.Path(field.key), fallback));
            continue;
        }
        float value = fallback;
        try {
            fields.Read(field.key, value);
        } catch (const engine::JsonFieldError& error) {
            problems.push_back(fmt::format("{}; using {}", error.what(), fallback));
            continue;
        }
        if (!(value >= field.low && value <= field.high)) {
            problems.push_back(fmt::format("{} must be within {}..{}, got {}; using {}", fields.Path(field.key),
                                           field.low, field.high, value, fallback));
            continue;
        }
        *field.value = value;
    }
}

}  // namespace

std::shared_ptr<AutopilotSettings> AutopilotSettings::FromJson(const nlohmann::json& data) {
    auto settings = std::make_shared<AutopilotSettings>();
    const engine::JsonFields file(data);
    for (const Section& section : Layout(*settings)) {
        // A section that is not there at all is one problem, not one for each of its values.
        if (!file.Has(section.name)) {
            settings->problems.push_back(
                fmt::format("{} is missing; all its values keep their defaults", section.name));
            continue;
        }
        try {
            ReadSection(file.Object(section.name), section, settings->problems);
        } catch (const engine::JsonFieldError& error) {  // the section is not an object
            settings->problems.push_back(fmt::format("{}; all its values keep their defaults", error.what()));
        }
    }
    return settings;
}

std::shared_ptr<const AutopilotSettings> AutopilotSettings::Load(std::string_view name) {
    const auto settings = engine::Resources::Load<AutopilotSettings>(name);
    if (!settings) return std::make_shared<const AutopilotSettings>();
    // Only the loader knows the file; the asset stays loaded, so later callers get it without the warnings again.
    if (!settings->reported) {
        settings->reported = true;
        const std::string file = (engine::Resources::Root() / (std::string(name) + ".json")).string();
        for (const std::string& problem : settings->problems)
            engine::Log::Warning("vehicle", "Autopilot settings " + file + ": " + problem);
    }
    return settings;
}

}  // namespace vehicle
