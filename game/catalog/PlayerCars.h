#pragma once
// The car catalogue: every car the garage offers, in showroom order. The save stores indices into it and
// keys ownership by the cars' names, so entries are only ever appended.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/Resources.h"
#include "kits/vehicle/CarTemplate.h"

namespace game {

/// Which wheel sets fit a car. Written by name ("Racing", "Offroad") in the catalogues.
enum class CarType : std::int32_t { Racing = 0, Offroad = 1 };

/// The catalogues' spellings of CarType; the car and wheel catalogues both read carType through it.
inline constexpr std::array<engine::EnumName<CarType>, 2> kCarTypeNames{{
    {"Racing", CarType::Racing},
    {"Offroad", CarType::Offroad},
}};

std::optional<CarType> CarTypeFromName(std::string_view name);

/// One car of the catalogue.
struct SelectablePlayerCars {
    std::string car;                    ///< resource name of the car template, e.g. "cars/Quillon"
    std::int32_t price = 0;             ///< (coins) 0 or less: free
    bool unlocked = false;              ///< owned from the start whatever the price
    CarType carType = CarType::Racing;  ///< which wheel sets fit it

    /// The car template, loaded on first use; nullptr (a warning is logged) when it is missing or unsound.
    std::shared_ptr<const vehicle::CarTemplate> Template() const;
    /// The car object's name that ownership and per-car keys are built from (name + "Owned");
    /// empty when the template cannot be loaded.
    std::string CarName() const;
};

class PlayerCars : public engine::Asset {
public:
    static constexpr std::string_view kAssetType = "PlayerCars";

    std::vector<SelectablePlayerCars> playerCars;  ///< in garage order; the index is "SelectedPlayerCarIndex"

    /// The catalogue "PlayerCars", loaded on first access; nullptr when it is missing or not a car catalogue,
    /// in which case the next access tries again.
    static std::shared_ptr<const PlayerCars> Instance();

    /// Fields left out keep their defaults; a wrongly typed field throws (Resources logs it and keeps nothing).
    static std::shared_ptr<PlayerCars> FromJson(const nlohmann::json& json);
};

}  // namespace game
