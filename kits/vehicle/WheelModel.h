#pragma once
// A wheel set's size and look, loaded from resources/wheels/<Name>.json: the shop fits it to all four wheels
// of a car (its radius replaces the car's) and the renderer draws its rim and tyre from it.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/core/Resources.h"

namespace vehicle {

struct RimStyle {
    int spokeCount = 5;                                ///< 0 draws a solid disc, otherwise 3..24
    float rimRadius = 0.22f;                           ///< (m) where the tyre's sidewall begins, below the wheel radius
    engine::Vec4 rimColor{0.75f, 0.76f, 0.78f, 1.0f};  ///< linear RGBA, each 0..1
    engine::Vec4 tyreColor{0.06f, 0.06f, 0.06f, 1.0f};  ///< linear RGBA, each 0..1
};

struct WheelModel : engine::Asset {
    static constexpr std::string_view kAssetType = "WheelModel";

    std::string name;       ///< unique among wheel models
    float radius = 0.33f;   ///< (m) tyre outer radius
    float width = 0.225f;   ///< (m) tread width
    RimStyle rim;

    /// What makes this model unusable, in words; empty when it is sound.
    std::string FirstProblem() const;

    /// Fields left out keep their defaults. A wrongly typed field or a model that fails FirstProblem throws,
    /// which Resources reports as a warning naming the file.
    static std::shared_ptr<WheelModel> FromJson(const nlohmann::json& json);
};

}  // namespace vehicle
