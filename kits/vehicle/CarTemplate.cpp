#include "kits/vehicle/CarTemplate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"

// Sections: value rules · every value of a template, once · reading values with fallback · soundness · loading

namespace vehicle {
namespace {

constexpr std::string_view kTag = "vehicle";
constexpr float kGravity = 9.81f;  // (m/s²)
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// --- Value rules: what one value must meet on its own ---------------------------------------------------------

/// The range a number must lie in, with its unit for the messages.
struct Limits {
    float low = -kNoLimit;
    float high = kNoLimit;
    bool lowIncluded = true;
    bool highIncluded = true;
    std::string_view unit;

    // NaN fails both comparisons whichever ends are included, so it is rejected like any value out
    // of range.
    bool Holds(float v) const {
        return (lowIncluded ? v >= low : v > low) && (highIncluded ? v <= high : v < high);
    }
    std::string Words() const {
        const std::string unitText = unit.empty() ? std::string() : " " + std::string(unit);
        // An infinite high end marks a limit without an upper bound. The helpers below all set a
        // low end, so there is no wording for a limit that has only a high one.
        if (high == kNoLimit) return fmt::format("{} {}{}", lowIncluded ? "at least" : "above", low, unitText);
        if (lowIncluded && highIncluded) return fmt::format("within {}..{}{}", low, high, unitText);
        // Reached when at least one end is excluded: AboveAtMost(0, 60, "deg") reads as above 0
        // and at most 60 deg.
        return fmt::format("{} {} and {} {}{}", lowIncluded ? "at least" : "above", low,
                           highIncluded ? "at most" : "below", high, unitText);
    }
};

Limits Above(float low, std::string_view unit = {}) { return {low, kNoLimit, false, true, unit}; }
Limits AtLeast(float low, std::string_view unit = {}) { return {low, kNoLimit, true, true, unit}; }
Limits Within(float low, float high, std::string_view unit = {}) { return {low, high, true, true, unit}; }
Limits AboveAtMost(float low, float high, std::string_view unit = {}) { return {low, high, false, true, unit}; }
Limits Between(float low, float high, std::string_view unit = {}) { return {low, high, false, false, unit}; }
const Limits kShare = Within(0.0f, 1.0f);

// Empty tags: their type alone picks the Problem overload at compile time, in the place where
// other values pass a Limits.
struct AnyValue {};        // a value with no rule of its own, e.g. an offset
struct ForwardGears {};    // gear ratios: at least one, each above 0 and below the one before

std::string Show(float v) { return fmt::format("{}", v); }
std::string Show(engine::Vec3 v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }
std::string Show(engine::Vec4 v) { return fmt::format("({}, {}, {}, {})", v.x, v.y, v.z, v.w); }
std::string Show(const std::vector<float>& list) {
    std::string text = "[";
    for (std::size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + Show(list[i]);
    return text + "]";
}

// Each Problem is empty when the value keeps its rule, or what follows the field's path in the message.
std::string Problem(float v, const Limits& limits) {
    return limits.Holds(v) ? std::string() : fmt::format(" must be {}, got {}", limits.Words(), v);
}
std::string Problem(std::int32_t v, const Limits& limits) { return Problem(static_cast<float>(v), limits); }
template <class Vec>
std::string Problem(const Vec& v, const Limits& limits) {
    for (glm::length_t i = 0; i < Vec::length(); ++i)
        if (!limits.Holds(v[i])) return fmt::format(" must all be {}, got {}", limits.Words(), Show(v));
    return {};
}
template <class T>
std::string Problem(const T&, AnyValue) {
    return {};
}
std::string Problem(const std::vector<float>& gears, ForwardGears) {
    if (gears.empty()) return " must list at least one forward gear";
    for (std::size_t i = 0; i < gears.size(); ++i) {
        if (!(gears[i] > 0.0f)) return fmt::format("[{}] must be above 0, got {}", i, gears[i]);
        if (i > 0 && !(gears[i] < gears[i - 1]))
            return fmt::format("[{}] ({}) must be below the gear before it ({})", i, gears[i], gears[i - 1]);
    }
    return {};
}

// --- Every value of a template, once: its path in the file and its rule -------------------------------------
// The reader and the soundness check both walk this list, so a field's name and range are written down once.
// The name and the wheel layout are not values with defaults of their own and are read apart.

/// The engine sound's values: what the car sounds like, apart from how it drives.
template <class Sound, class Visit>
void ForEachSoundValue(Sound& sound, Visit&& visit) {
    visit("engineSound.cylinders", sound.cylinders, Within(1.0f, 16.0f));
    visit("engineSound.firingUnevenness", sound.firingUnevenness, kShare);
    visit("engineSound.exhaustHz", sound.exhaustHz, Within(40.0f, 1000.0f, "Hz"));
    visit("engineSound.exhaustRasp", sound.exhaustRasp, kShare);
    visit("engineSound.intakeHz", sound.intakeHz, Within(200.0f, 5000.0f, "Hz"));
    visit("engineSound.intakeLevel", sound.intakeLevel, kShare);
}

template <class Car, class Visit>
void ForEachValue(Car& car, Visit&& visit) {
    ForEachSoundValue(car.engineSound, visit);
    visit("chassis.halfExtents", car.chassis.halfExtents, Above(0.0f, "m"));
    visit("chassis.mass", car.chassis.mass, Above(0.0f, "kg"));
    visit("chassis.centreOfMassOffset", car.chassis.centreOfMassOffset, AnyValue{});
    visit("chassis.dragArea", car.chassis.dragArea, AtLeast(0.0f, "m²"));

    visit("powertrain.maxTorque", car.powertrain.maxTorque, Above(0.0f, "Nm"));
    visit("powertrain.idleRpm", car.powertrain.idleRpm, Above(0.0f, "rpm"));
    visit("powertrain.maxRpm", car.powertrain.maxRpm, Above(0.0f, "rpm"));
    visit("powertrain.gearRatios", car.powertrain.gearRatios, ForwardGears{});
    visit("powertrain.reverseRatio", car.powertrain.reverseRatio, Above(0.0f));
    visit("powertrain.finalDrive", car.powertrain.finalDrive, Above(0.0f));
    visit("powertrain.frontDriveShare", car.powertrain.frontDriveShare, kShare);

    visit("topSpeed", car.topSpeed, Above(0.0f, "km/h"));
    visit("tractionAssistance", car.tractionAssistance, kShare);
    visit("brakeTorque", car.brakeTorque, Above(0.0f, "Nm"));
    visit("antiLockShare", car.antiLockShare, kShare);
    visit("handbrakeTorque", car.handbrakeTorque, AtLeast(0.0f, "Nm"));
    visit("maxSteerAngle", car.maxSteerAngle, AboveAtMost(0.0f, 60.0f, "deg"));
    visit("driftSlipAngle", car.driftSlipAngle, Between(0.0f, 90.0f, "deg"));

    auto& steering = car.steering;
    visit("steering.rate", steering.rate, Above(0.0f, "rad/s"));
    visit("steering.lockCutAtSpeed", steering.lockCutAtSpeed, kShare);
    visit("steering.lockCutFrom", steering.lockCutFrom, AtLeast(0.0f, "m/s"));
    visit("steering.lockCutFull", steering.lockCutFull, Above(0.0f, "m/s"));
    visit("steering.counterSteerGain", steering.counterSteerGain, Within(0.0f, 2.0f));
    visit("steering.slide.slipStart", steering.slide.slipStart, AtLeast(0.0f, "rad"));
    visit("steering.slide.slipFull", steering.slide.slipFull, Above(0.0f, "rad"));
    visit("steering.slide.speedStart", steering.slide.speedStart, AtLeast(0.0f, "m/s"));
    visit("steering.slide.speedFull", steering.slide.speedFull, Above(0.0f, "m/s"));

    auto& assist = car.yawAssist;
    visit("yawAssist.softSlip", assist.softSlip, Above(0.0f, "rad"));
    visit("yawAssist.hardSlip", assist.hardSlip, Above(0.0f, "rad"));
    visit("yawAssist.damping", assist.damping, AtLeast(0.0f, "1/s"));
    visit("yawAssist.dampLimit", assist.dampLimit, Above(0.0f, "rad"));
    visit("yawAssist.slideMark", assist.slideMark, Above(0.0f, "rad"));
    visit("yawAssist.swingWindow", assist.swingWindow, AtLeast(0.0f, "s"));
    visit("yawAssist.swingSlipStart", assist.swingSlipStart, AtLeast(0.0f, "rad"));
    visit("yawAssist.swingSlipFull", assist.swingSlipFull, Above(0.0f, "rad"));
    visit("yawAssist.catchRate", assist.catchRate, AtLeast(0.0f, "1/s"));
    visit("yawAssist.catchLockShare", assist.catchLockShare, kShare);
    visit("yawAssist.catchFadeThrottle", assist.catchFadeThrottle, AboveAtMost(0.0f, 1.0f));
    visit("yawAssist.catchLimit", assist.catchLimit, Above(0.0f, "rad"));
    visit("yawAssist.minSpeed", assist.minSpeed, AtLeast(0.0f, "m/s"));
    visit("yawAssist.fullSpeed", assist.fullSpeed, Above(0.0f, "m/s"));

    visit("suspension.restLength", car.suspension.restLength, Above(0.0f, "m"));
    visit("suspension.stiffness", car.suspension.stiffness, Above(0.0f, "N/m"));
    visit("suspension.compressionDamping", car.suspension.compressionDamping, AtLeast(0.0f, "N s/m"));
    visit("suspension.reboundDamping", car.suspension.reboundDamping, AtLeast(0.0f, "N s/m"));
    visit("suspension.travel", car.suspension.travel, Above(0.0f, "m"));

    for (const char* axle : {"front", "rear"}) {
        auto& tyre = axle[0] == 'f' ? car.tyres.front : car.tyres.rear;
        const std::string at = fmt::format("tyres.{}.", axle);
        visit(at + "friction", tyre.friction, Above(0.0f));
        visit(at + "grip.corneringStiffness", tyre.grip.corneringStiffness, Above(0.0f, "1/rad"));
        visit(at + "grip.peakSlip", tyre.grip.peakSlip, Above(0.0f, "rad"));
        visit(at + "grip.slideSlip", tyre.grip.slideSlip, Above(0.0f, "rad"));
        visit(at + "grip.slideRatio", tyre.grip.slideRatio, AboveAtMost(0.0f, 1.0f));
        visit(at + "grip.relaxationLength", tyre.grip.relaxationLength, Above(0.0f, "m"));
        visit(at + "grip.spinRatio", tyre.grip.spinRatio, AboveAtMost(0.0f, 1.0f));
        visit(at + "grip.spinGripSlip", tyre.grip.spinGripSlip, Above(0.0f, "m/s"));
        visit(at + "grip.lockedSideFloor", tyre.grip.lockedSideFloor, kShare);
        visit(at + "grip.minRollingSpeed", tyre.grip.minRollingSpeed, Above(0.0f, "m/s"));
    }
    visit("tyres.rollInfluence", car.tyres.rollInfluence, kShare);
    visit("tyres.rollingResistance", car.tyres.rollingResistance, kShare);
    visit("tyres.spin.buildRate", car.tyres.spin.buildRate, AtLeast(0.0f, "m/s²"));
    visit("tyres.spin.maxSpin", car.tyres.spin.maxSpin, AtLeast(0.0f, "m/s"));
    visit("tyres.spin.decayRate", car.tyres.spin.decayRate, AtLeast(0.0f, "1/s"));
    visit("tyres.spin.airBuildRate", car.tyres.spin.airBuildRate, AtLeast(0.0f, "m/s²"));
    visit("tyres.spin.airMaxSpin", car.tyres.spin.airMaxSpin, AtLeast(0.0f, "m/s"));
    visit("tyres.spin.airDecayRate", car.tyres.spin.airDecayRate, AtLeast(0.0f, "1/s"));

    visit("wheelRadius", car.wheelRadius, Above(0.0f, "m"));
    visit("wheelWidth", car.wheelWidth, Above(0.0f, "m"));
    visit("bodyPaint.baseColor", car.bodyPaint.baseColor, kShare);
}

// --- Reading values with fallback -----------------------------------------------------------------------------

/// Reads a file's values over a template that already holds their defaults. A bad value is reported once, naming
/// the file and the field, and the default stays; so does every value of a section that is not an object.
class ValueReader {
public:
    /// `file` names the data file in the warnings, e.g. "cars/Strixa.json"; `ownKeys` are top-level keys read
    /// elsewhere, which the unknown-field check leaves alone.
    ValueReader(const nlohmann::json& data, std::string file, std::set<std::string> ownKeys)
        : data(data), file(std::move(file)), known(std::move(ownKeys)) {}

    template <class T, class Rule>
    void operator()(const std::string& path, T& value, const Rule& rule) {
        // Recorded before anything can return early, so a field that is absent or sits in a broken
        // section still counts as known. ReportUnknownFields therefore has to run after the whole
        // list has been visited, or it would call good fields unknown.
        known.insert(path);
        // Splits at the last dot: tyres.front.grip.peakSlip gives the section tyres.front.grip and
        // the key peakSlip. A path without a dot, such as topSpeed, gives an empty section path,
        // which stands for the top level of the file.
        const std::size_t dot = path.rfind('.');
        const std::optional<engine::JsonFields> section =
            Section(dot == std::string::npos ? std::string() : path.substr(0, dot));
        const std::string key = dot == std::string::npos ? path : path.substr(dot + 1);
        // A key that is absent is no mistake: the default stays without a warning.
        if (!section || !section->Has(key)) return;
        T read = value;  // a reader may fail half-way through a list
        try {
            section->Read(key, read);
        } catch (const engine::JsonFieldError& error) {
            Keep(error.what(), Show(value));
            return;
        }
        // The rule is tested on the copy, so a list with one bad entry is dropped whole and the
        // default list stays, never a mix of the two.
        if (const std::string problem = Problem(read, rule); !problem.empty()) {
            Keep(path + problem, Show(value));
            return;
        }
        value = std::move(read);
    }

    /// Reports each key of the file that is no value of a template, which is most often a misspelt override.
    void ReportUnknownFields() const { ReportUnknown(data, {}); }

private:
    /// The object at this dotted path, or nothing when one on the way is not an object (reported once).
    std::optional<engine::JsonFields> Section(const std::string& path) {
        engine::JsonFields fields(data);
        std::size_t start = 0;
        // For tyres.front.grip the loop takes tyres (0 to 5), front (6 to 11) and grip (12 to 16),
        // then start is 17 and it ends. An empty path skips the loop and returns the top level.
        while (start < path.size()) {
            const std::size_t end = std::min(path.find('.', start), path.size());
            const std::string key = path.substr(start, end - start);
            try {
                fields = fields.Object(key);
            } catch (const engine::JsonFieldError& error) {
                // Each value of a broken section comes through here, so the set keeps it to one
                // warning: a suspension that is not an object would otherwise be reported for all
                // five of its values.
                if (brokenSections.insert(fields.Path(key)).second)
                    engine::Log::Warning(kTag,
                                         fmt::format("{}: {}; its values keep their defaults", file, error.what()));
                return std::nullopt;
            }
            start = end + 1;
        }
        return fields;
    }

    void Keep(const std::string& problem, const std::string& fallback) const {
        engine::Log::Warning(kTag, fmt::format("{}: {}; using {}", file, problem, fallback));
    }

    void ReportUnknown(const nlohmann::json& object, const std::string& where) const {
        for (const auto& [key, value] : object.items()) {
            const std::string path = where.empty() ? key : where + "." + key;
            // A known path is skipped together with whatever lies beneath it, so the contents of
            // the keys read elsewhere, such as wheels, are not looked into.
            if (known.contains(path)) continue;
            // In the sorted set, the paths inside a section follow directly after its name with a
            // dot. For tyres.front the search lands on tyres.front.friction, which starts with
            // tyres.front. and so proves it a section.
            const auto after = known.lower_bound(path + ".");
            const bool isSection = after != known.end() && after->starts_with(path + ".");
            // A section that is not an object gets no message here, because Section has already
            // reported it.
            if (isSection && value.is_object()) ReportUnknown(value, path);
            if (!isSection)
                engine::Log::Warning(kTag, fmt::format("{}: {} is no field of a car template; ignored", file, path));
        }
    }

    // Held by reference, so the JSON must outlive the reader.
    const nlohmann::json& data;
    std::string file;
    // Must stay an ordered set: ReportUnknown finds sections by their place in the sort order.
    std::set<std::string> known;
    std::set<std::string> brokenSections;
};

/// Every value of the file over `car`, then the unknown-field check.
void ReadValues(const nlohmann::json& data, const std::string& file, std::set<std::string> ownKeys, CarTemplate& car) {
    ValueReader reader(data, file, std::move(ownKeys));
    // The reader is passed as an lvalue and taken by reference, so the paths it collects are still
    // there for the next call.
    ForEachValue(car, reader);
    reader.ReportUnknownFields();
}

/// The wheel layout, if the file lists one; a listed layout replaces the default whole, so flags left out of a
/// wheel are off, not inherited. Throws JsonFieldError on a list it cannot read.
void ReadWheels(const engine::JsonFields& fields, std::vector<WheelSettings>& out) {
    // Collected apart and moved over at the end, so an exception half-way through the list leaves
    // the caller's layout as it was.
    std::vector<WheelSettings> wheels;
    const bool listed = fields.ForEachObject("wheels", [&](const engine::JsonFields& item) {
        WheelSettings wheel;
        item.Read("position", wheel.position);
        item.Read("driven", wheel.driven);
        item.Read("steered", wheel.steered);
        item.Read("handbrake", wheel.handbrake);
        wheels.push_back(wheel);
    });
    if (listed) out = std::move(wheels);
}

std::string DataFile(std::string_view resourceName) { return fmt::format("{}.json", resourceName); }

}  // namespace

// --- Soundness --------------------------------------------------------------------------------------------------

float SlideCurve::Share(float slipAngle, float speed) const {
    // The two ramps multiply, so a slide counts only when both the angle and the speed are past
    // their starts: half-way up both gives 0.5 * 0.5 = 0.25. The sign of the slip does not matter.
    // Each ramp needs its end above its start, which FirstProblem enforces, since smoothstep
    // divides by the difference.
    return glm::smoothstep(slipStart, slipFull, std::fabs(slipAngle)) * glm::smoothstep(speedStart, speedFull, speed);
}

float GripCurve::SideShare(float slipAngle, float friction) const {
    // y = sin(C atan(B a - E (B a - atan(B a)))): C sets the share it tends to far out (slideRatio), B its slope at
    // the start (B C = stiffness over friction) and E puts the peak at peakSlip.
    constexpr float kHalfPi = 1.5707963f;
    // Far out the inner atan tends to a quarter turn, so the result tends to sin(C * pi/2), which
    // this C makes equal to slideRatio. For 0.5, asin is 0.524, C is 1.667 and sin(2.618) is 0.5
    // again. The clamp keeps C above 1; at exactly 1 the tangent for the peak below would run off
    // towards infinity.
    const float shape = 2.0f - std::asin(std::clamp(slideRatio, 0.05f, 0.999f)) / kHalfPi;
    // Dividing by C and friction makes the curve's starting slope corneringStiffness over
    // friction. With stiffness 15, friction 1 and C 1.667, B is 9.
    const float stiffness = corneringStiffness / (shape * std::max(friction, 1e-3f));
    const float atPeak = stiffness * peakSlip;
    // The sine peaks when C times the atan is a quarter turn, so this is the argument the atan
    // must have at peakSlip: tan(54 degrees) = 1.376 for C = 1.667.
    const float peakArgument = std::tan(kHalfPi / shape);
    const float bend = atPeak - std::atan(atPeak);
    // Solves atPeak - E * bend = peakArgument for E. With B = 9 and peakSlip 0.2, atPeak is 1.8,
    // bend is 0.736 and E is (1.8 - 1.376) / 0.736 = 0.575. A tiny bend would blow up the
    // division, so E is then 0. An E of at most 1 keeps the argument growing with slip; where the
    // clamp takes hold, the peak no longer falls exactly on peakSlip.
    const float curvature = bend > 1e-4f ? std::clamp((atPeak - peakArgument) / bend, -20.0f, 1.0f) : 0.0f;
    // The sign is dropped, so the result is a share from 0 to 1 and the caller must supply the
    // direction. Slip beyond a right angle counts as fully sideways.
    const float x = stiffness * std::min(std::fabs(slipAngle), kHalfPi);
    return std::max(0.0f, std::sin(shape * std::atan(x - curvature * (x - std::atan(x)))));
}

std::vector<WheelSettings> CarTemplate::DefaultWheels() {
    // The order is front left, front right, rear left, rear right. CarDynamics takes indices 0 and
    // 1 for the front axle, and FirstProblem checks the order by position.
    return {
        {{-0.78f, -0.28f, 1.35f}, false, true, false},
        {{0.78f, -0.28f, 1.35f}, false, true, false},
        {{-0.78f, -0.28f, -1.3f}, true, false, true},
        {{0.78f, -0.28f, -1.3f}, true, false, true},
    };
}

// How far the springs give under the car's weight, shared evenly by four wheels: 1200 kg on 40000
// N/m sinks 1200 * 9.81 / 160000 = 0.074 m. The stiffness must be above 0, so FirstProblem calls
// this after the value rules have passed.
float CarTemplate::StaticSag() const { return chassis.mass * kGravity / (4.0f * suspension.stiffness); }

std::string CarTemplate::FirstProblem() const {
    // An empty result means the template is sound. The checks run from single values to
    // combinations, and the later ones rely on the earlier ones having passed.
    if (name.empty()) return "name is empty";

    std::string valueProblem;
    ForEachValue(*this, [&](const std::string& path, const auto& value, const auto& rule) {
        // The walk cannot be stopped early, so once a problem is found the remaining values are
        // passed over and the first one is kept.
        if (valueProblem.empty())
            if (const std::string problem = Problem(value, rule); !problem.empty()) valueProblem = path + problem;
    });
    if (!valueProblem.empty()) return valueProblem;

    // Values that are each fine but do not fit together.
    const engine::Vec3 com = glm::abs(chassis.centreOfMassOffset);
    // The offset has no range of its own; it is measured against the half extents on each axis,
    // and a point on the box's surface still passes.
    if (com.x > chassis.halfExtents.x || com.y > chassis.halfExtents.y || com.z > chassis.halfExtents.z)
        return "chassis.centreOfMassOffset " + Show(chassis.centreOfMassOffset) + " lies outside the chassis box";
    if (!(powertrain.maxRpm > powertrain.idleRpm))
        return fmt::format("powertrain.maxRpm ({}) must be above idleRpm ({})", powertrain.maxRpm, powertrain.idleRpm);

    // Each ramp needs its end above its start.
    const auto ramp = [](std::string_view section, std::string_view from, float start, std::string_view to,
                         float full) {
        // Equal ends are refused too, as a ramp of no width would have smoothstep divide by zero.
        if (full > start) return std::string();
        return fmt::format("{0}.{1} ({2}) must be above {0}.{3} ({4})", section, to, full, from, start);
    };
    const SlideCurve& slide = steering.slide;
    const YawAssistSettings& yaw = yawAssist;
    // All the messages are built before the loop starts, and the first that is not empty is
    // returned, so the order of this list is the order of reporting.
    for (const std::string& problem : {
             ramp("steering", "lockCutFrom", steering.lockCutFrom, "lockCutFull", steering.lockCutFull),
             ramp("steering.slide", "slipStart", slide.slipStart, "slipFull", slide.slipFull),
             ramp("steering.slide", "speedStart", slide.speedStart, "speedFull", slide.speedFull),
             ramp("yawAssist", "softSlip", yaw.softSlip, "hardSlip", yaw.hardSlip),
             ramp("yawAssist", "swingSlipStart", yaw.swingSlipStart, "swingSlipFull", yaw.swingSlipFull),
             ramp("yawAssist", "minSpeed", yaw.minSpeed, "fullSpeed", yaw.fullSpeed),
             ramp("tyres.front.grip", "peakSlip", tyres.front.grip.peakSlip, "slideSlip", tyres.front.grip.slideSlip),
             ramp("tyres.rear.grip", "peakSlip", tyres.rear.grip.peakSlip, "slideSlip", tyres.rear.grip.slideSlip),
         }) {
        if (!problem.empty()) return problem;
    }

    const SuspensionSettings& s = suspension;
    if (!(s.travel <= s.restLength))
        return fmt::format("suspension.travel ({} m) must be at most restLength ({} m)", s.travel, s.restLength);
    // A sag equal to the travel is refused as well: the car at rest must have some travel left for
    // bumps.
    if (!(StaticSag() < s.travel))
        return fmt::format("suspension.stiffness {} N/m is too soft for {} kg: the car would sit {} m down, "
                           "beyond its travel of {} m",
                           s.stiffness, chassis.mass, StaticSag(), s.travel);

    // This has to come before the position checks, because the lookup below indexes the list
    // without checking its size.
    if (wheels.size() != kWheelCount)
        return fmt::format("wheels must list {} wheels (front left, front right, rear left, rear right), got {}",
                           static_cast<std::size_t>(kWheelCount), wheels.size());
    const auto at = [&](WheelIndex i) { return wheels[i].position; };
    if (!(at(kFrontLeft).x < at(kFrontRight).x) || !(at(kRearLeft).x < at(kRearRight).x))
        return "wheels are out of order: each left wheel must lie left (-X) of its right wheel";
    // The rearmost front wheel is compared with the foremost rear wheel, so the two axles may not
    // overlap even when their wheels are staggered.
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
    return {};
}

// --- Loading ----------------------------------------------------------------------------------------------------

std::shared_ptr<CarDefaults> CarDefaults::FromJson(const nlohmann::json& data) {
    auto defaults = std::make_shared<CarDefaults>();
    const std::string file = DataFile(kResourceName);
    // The wheels are left to ReadWheels below. A name is not among the keys set aside, so one in
    // the defaults file is warned about as an unknown field.
    ReadValues(data, file, {"type", "wheels"}, defaults->car);
    try {
        // The list is replaced only after a complete read, so when this throws the built-in layout
        // is still in place.
        ReadWheels(engine::JsonFields(data), defaults->car.wheels);
    } catch (const engine::JsonFieldError& error) {
        engine::Log::Warning(kTag, fmt::format("{}: {}; using the built-in wheel layout", file, error.what()));
    }
    // Values that do not fit together would refuse every car that keeps them, so the defaults fall back whole.
    CarTemplate named = defaults->car;
    // FirstProblem refuses a template without a name, and the defaults have none to give, so the
    // check runs on a named copy.
    named.name = "defaults";
    if (const std::string problem = named.FirstProblem(); !problem.empty()) {
        engine::Log::Warning(kTag, fmt::format("{}: {}; every car starts from the built-in defaults", file, problem));
        defaults->car = CarTemplate{};
    }
    return defaults;
}

std::shared_ptr<CarTemplate> CarTemplate::FromJson(const nlohmann::json& data) {
    const engine::JsonFields fields(data);
    std::string name;
    fields.Read("name", name);
    if (name.empty()) throw engine::JsonFieldError("car template without a name: name is empty");

    const auto defaults = engine::Resources::Load<CarDefaults>(CarDefaults::kResourceName);
    auto car = std::make_shared<CarTemplate>(defaults ? defaults->car : CarTemplate{});
    car->name = name;
    ReadValues(data, DataFile("cars/" + name), {"type", "name", "wheels", "visual"}, *car);
    ReadWheels(fields, car->wheels);
    // A body that cannot be drawn as written is drawn in the default style: the car still drives.
    if (const auto visual = data.find("visual"); visual != data.end()) {
        try {
            car->visual = BodyStyle::FromJson(*visual, "visual");
        } catch (const engine::JsonFieldError& error) {
            engine::Log::Warning(kTag, fmt::format("{}: {}; its body keeps the default style",
                                                   DataFile("cars/" + name), error.what()));
        }
    }

    if (const std::string problem = car->FirstProblem(); !problem.empty())
        throw engine::JsonFieldError("car template " + name + ": " + problem);
    return car;
}

}  // namespace vehicle
