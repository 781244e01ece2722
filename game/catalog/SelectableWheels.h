#pragma once
// The wheel catalogue: every wheel set the shop sells. The save keys ownership ("OwnedWheel" + index) and
// each car's choice by index, so entries are only ever appended.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Resources.h"
#include "game/catalog/PlayerCars.h"
#include "kits/vehicle/WheelModel.h"

namespace game {

/// One wheel set of the catalogue.
struct Wheels {
    std::string wheel;                  ///< resource name of the wheel model, e.g. "wheels/Stock"
    bool unlocked = false;              ///< usable without buying
    std::int32_t price = 0;             ///< (coins) 0 or less: owned as soon as the shop shows it
    CarType carType = CarType::Racing;  ///< the cars it fits; the shop lays out its wheel buttons by it

    /// The wheel model, loaded on first use; nullptr (a warning is logged) when it is missing or unsound.
    std::shared_ptr<const vehicle::WheelModel> Model() const;
    /// The wheel model's name; empty when the model cannot be loaded.
    std::string WheelName() const;
};

class SelectableWheels : public engine::Asset {
public:
    static constexpr std::string_view kAssetType = "SelectableWheels";

    std::vector<Wheels> wheels;  ///< the index is the wheel index of "OwnedWheel" and "SelectedWheel"

    /// The catalogue "SelectableWheels", loaded on first access; nullptr when it is missing or not a wheel
    /// catalogue, in which case the next access tries again.
    static std::shared_ptr<const SelectableWheels> Instance();

    /// Fields left out keep their defaults; a wrongly typed field throws (Resources logs it and keeps nothing).
    static std::shared_ptr<SelectableWheels> FromJson(const nlohmann::json& json);
};

}  // namespace game
