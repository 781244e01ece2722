#pragma once
// Which catalogue cars the player owns. A car is owned when it is free, flagged unlocked in the catalogue, or
// bought (keys::Owned is stored as true); the garage and the race controller ask the same question here.

#include <cstdint>
#include <optional>
#include <string>

#include "game/catalog/PlayerCars.h"

namespace game {

class CarOwnership {
public:
    CarOwnership() = delete;

    /// Free, flagged unlocked, or bought.
    static bool IsOwned(const SelectablePlayerCars& entry);
    /// The catalogue index a race may use for a stored choice: the choice itself when it names an owned car,
    /// car 0 when it names no car, the first owned car when the chosen one is not owned (each logged); nothing
    /// when the catalogue is missing or no car is owned.
    static std::optional<std::int32_t> RaceableIndex(std::int32_t stored);
};

}  // namespace game
