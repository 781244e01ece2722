#include "kits/vehicle/WheelModel.h"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vehicle {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

const json* Find(const json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Each field is checked for its own JSON type (nlohmann would turn true into 1) and named when it is wrong.
float AsFloat(const json& value, const std::string& where) {
    if (!value.is_number()) Fail(where + " must be a number");
    const auto result = static_cast<float>(value.get<double>());
    if (!std::isfinite(result)) Fail(where + " is out of range");
    return result;
}

void Read(const json& object, const std::string& where, std::string_view key, float& out) {
    if (const json* value = Find(object, key)) out = AsFloat(*value, where);
}

void Read(const json& object, const std::string& where, std::string_view key, int& out) {
    if (const json* value = Find(object, key)) {
        if (!value->is_number_integer() || value->get<double>() < -1e6 || value->get<double>() > 1e6)
            Fail(where + " must be a whole number");
        out = value->get<int>();
    }
}

void Read(const json& object, const std::string& where, std::string_view key, std::string& out) {
    if (const json* value = Find(object, key)) {
        if (!value->is_string()) Fail(where + " must be a text");
        out = value->get<std::string>();
    }
}

void Read(const json& object, const std::string& where, std::string_view key, engine::Vec4& out) {
    if (const json* value = Find(object, key)) {
        if (!value->is_array() || value->size() != 4) Fail(where + " must be an array of 4 numbers");
        for (glm::length_t i = 0; i < 4; ++i) out[i] = AsFloat((*value)[static_cast<std::size_t>(i)], where);
    }
}

bool IsColor(engine::Vec4 c) {
    for (glm::length_t i = 0; i < 4; ++i)
        if (!(c[i] >= 0.0f && c[i] <= 1.0f)) return false;
    return true;
}

}  // namespace

std::string WheelModel::FirstProblem() const {
    if (name.empty()) return "name is empty";
    if (!(radius > 0.0f)) return fmt::format("radius must be above 0 m, got {}", radius);
    if (!(width > 0.0f)) return fmt::format("width must be above 0 m, got {}", width);
    if (!(rim.rimRadius > 0.0f && rim.rimRadius < radius))
        return fmt::format("rim.rimRadius must be above 0 and below the radius ({} m), got {}", radius, rim.rimRadius);
    if (rim.spokeCount != 0 && (rim.spokeCount < 3 || rim.spokeCount > 24))
        return fmt::format("rim.spokeCount must be 0 (a solid disc) or 3..24, got {}", rim.spokeCount);
    if (!IsColor(rim.rimColor)) return "rim.rimColor components must be within 0..1";
    if (!IsColor(rim.tyreColor)) return "rim.tyreColor components must be within 0..1";
    return {};
}

std::shared_ptr<WheelModel> WheelModel::FromJson(const json& data) {
    auto wheel = std::make_shared<WheelModel>();
    Read(data, "name", "name", wheel->name);
    Read(data, "radius", "radius", wheel->radius);
    Read(data, "width", "width", wheel->width);
    if (const json* rim = Find(data, "rim")) {
        if (!rim->is_object()) Fail("rim must be an object");
        Read(*rim, "rim.spokeCount", "spokeCount", wheel->rim.spokeCount);
        Read(*rim, "rim.rimRadius", "rimRadius", wheel->rim.rimRadius);
        Read(*rim, "rim.rimColor", "rimColor", wheel->rim.rimColor);
        Read(*rim, "rim.tyreColor", "tyreColor", wheel->rim.tyreColor);
    }
    if (const std::string problem = wheel->FirstProblem(); !problem.empty())
        Fail("wheel model " + (wheel->name.empty() ? std::string("without a name") : wheel->name) + ": " + problem);
    return wheel;
}

}  // namespace vehicle
