#include "apps/countersteer/RequiredResources.h"

#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoading.h"
#include "engine/input/InputMap.h"
#include "game/catalog/PlayerCars.h"
#include "game/profile/StoredKeys.h"
#include "game/race/GameplayManager.h"

namespace app {

std::vector<std::string> MissingBeforeTheRace() {
    std::vector<std::string> missing;
    // The built-in bindings stand in for the map only in tests; a game without its map is a broken install.
    if (!engine::Resources::Load<engine::InputMap>("InputMap"))
        missing.push_back("the input map (resource InputMap) could not be loaded");

    const auto cars = game::PlayerCars::Instance();
    if (!cars) {
        missing.push_back("the car catalogue (resource PlayerCars) could not be loaded");
        return missing;
    }
    if (cars->playerCars.empty()) {
        missing.push_back("the car catalogue (resource PlayerCars) holds no cars");
        return missing;
    }
    // A stored choice that names no car races car 0 (the race says so in its log).
    std::int32_t chosen = game::keys::Get(game::keys::SelectedPlayerCarIndex);
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= cars->playerCars.size()) chosen = 0;
    const game::SelectablePlayerCars& car = cars->playerCars[static_cast<std::size_t>(chosen)];
    if (!car.Template())
        missing.push_back("the chosen car (resource " + car.car + ", catalogue entry " + std::to_string(chosen) +
                          ") could not be loaded");
    return missing;
}

std::string MissingInTheTrack(engine::Runtime& runtime, int trackBuildIndex) {
    if (runtime.ActiveScene().BuildIndex() != trackBuildIndex || game::GameplayManager::Instance()) return {};
    return "the track " + engine::SceneRegistry::Name(trackBuildIndex) + " (build index " +
           std::to_string(trackBuildIndex) + ") could not be loaded";
}

}  // namespace app
