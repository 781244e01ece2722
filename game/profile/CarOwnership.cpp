/*
 * Decides whether a catalogue car counts as owned and turns a stored index into one a race can
 * use. RaceableIndex first brings the index into range, then asks IsOwned, and scans the catalogue
 * only when that car fails.
 */
#include "game/profile/CarOwnership.h"

#include "engine/core/Log.h"
#include "game/profile/StoredKeys.h"

namespace game {

bool CarOwnership::IsOwned(const SelectablePlayerCars& entry) {
    if (entry.price <= 0 || entry.unlocked) return true;
    const std::string name = entry.CarName();
    // A nameless car has no key of its own, so it cannot count as bought.
    return !name.empty() && keys::Get(keys::Owned(name));
}

std::optional<std::int32_t> CarOwnership::RaceableIndex(std::int32_t stored) {
    const auto cars = PlayerCars::Instance();
    if (!cars || cars->playerCars.empty()) return std::nullopt;
    const auto count = static_cast<std::int32_t>(cars->playerCars.size());
    std::int32_t index = stored;
    if (index < 0 || index >= count) {
        engine::Log::Warning("menu", "SelectedPlayerCarIndex " + std::to_string(stored) +
                                         " names no car of the catalogue; car 0 is used");
        // Car 0 must still pass the ownership check: with 5 cars, a stored 9 becomes 0, and if
        // only car 2 is owned, 2 is returned after two warnings.
        index = 0;
    }
    if (IsOwned(cars->playerCars[static_cast<std::size_t>(index)])) return index;
    for (std::int32_t i = 0; i < count; ++i)
        if (IsOwned(cars->playerCars[static_cast<std::size_t>(i)])) {
            engine::Log::Warning("menu", "Car " + std::to_string(index) + " is not owned; owned car " +
                                             std::to_string(i) + " is used");
            return i;
        }
    engine::Log::Error("menu", "No car of the catalogue is owned");
    return std::nullopt;
}

}  // namespace game
