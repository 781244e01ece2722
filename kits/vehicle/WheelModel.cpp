/*
 * Fills a wheel model from JSON and refuses one that cannot be used. FromJson starts from the
 * defaults, reads the fields over them, then asks FirstProblem and throws if it returns any text.
 * The checks run in a fixed order and stop at the first failure, so an error names one problem at
 * a time.
 */
#include "kits/vehicle/WheelModel.h"

#include <fmt/format.h>

#include "engine/core/JsonFields.h"

namespace vehicle {
namespace {

bool IsColor(engine::Vec4 c) {
    // Each test is written as a negated "in range", so NaN fails too: a comparison with NaN is
    // false.
    for (glm::length_t i = 0; i < 4; ++i)
        if (!(c[i] >= 0.0f && c[i] <= 1.0f)) return false;
    return true;
}

}  // namespace

std::string WheelModel::FirstProblem() const {
    if (name.empty()) return "name is empty";
    if (!(radius > 0.0f)) return fmt::format("radius must be above 0 m, got {}", radius);
    if (!(width > 0.0f)) return fmt::format("width must be above 0 m, got {}", width);
    // The radius has passed its own check by now; a rim equal to it is refused as well.
    if (!(rim.rimRadius > 0.0f && rim.rimRadius < radius))
        return fmt::format("rim.rimRadius must be above 0 and below the radius ({} m), got {}", radius, rim.rimRadius);
    if (rim.spokeCount != 0 && (rim.spokeCount < 3 || rim.spokeCount > 24))
        return fmt::format("rim.spokeCount must be 0 (a solid disc) or 3..24, got {}", rim.spokeCount);
    if (!IsColor(rim.rimColor)) return "rim.rimColor components must be within 0..1";
    if (!IsColor(rim.tyreColor)) return "rim.tyreColor components must be within 0..1";
    return {};
}

std::shared_ptr<WheelModel> WheelModel::FromJson(const nlohmann::json& data) {
    auto wheel = std::make_shared<WheelModel>();
    const engine::JsonFields fields(data);
    fields.Read("name", wheel->name);
    fields.Read("radius", wheel->radius);
    fields.Read("width", wheel->width);
    const auto rim = fields.Object("rim");
    // Any count within a million reaches FirstProblem, which names the value it got.
    rim.Read("spokeCount", wheel->rim.spokeCount, -1'000'000, 1'000'000, "a whole number");
    rim.Read("rimRadius", wheel->rim.rimRadius);
    rim.Read("rimColor", wheel->rim.rimColor);
    rim.Read("tyreColor", wheel->rim.tyreColor);
    if (const std::string problem = wheel->FirstProblem(); !problem.empty()) {
        // An empty name is itself a problem, and then the message reads "wheel model without a
        // name: name is empty".
        const std::string named = wheel->name.empty() ? std::string("without a name") : wheel->name;
        throw engine::JsonFieldError("wheel model " + named + ": " + problem);
    }
    return wheel;
}

}  // namespace vehicle
