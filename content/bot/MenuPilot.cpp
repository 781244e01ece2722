#include "content/bot/MenuPilot.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "game/menu/CarOwnership.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/PlayerCars.h"

namespace content {

bool MenuPilot::Press(engine::Runtime& runtime, const char* panel, const std::string& button) {
    engine::SceneObject* screen = runtime.ActiveScene().FindRoot("Menu Screen");
    engine::SceneObject* parent = screen ? screen->FindChild(panel) : nullptr;
    engine::SceneObject* object = parent ? parent->FindChild(button) : nullptr;
    engine::Button* control = object ? object->FindComponent<engine::Button>() : nullptr;
    if (!control || !control->AcceptsInput()) return false;
    control->PointerClick();
    return true;
}

bool MenuPilot::Step(engine::Runtime& runtime) {
    if (stage == Stage::Done) return true;
    game::MainMenuManager* garage = game::MainMenuManager::Instance();
    if (runtime.ActiveScene().BuildIndex() != 1 || !garage || garage->instantiatedPlayerCars.empty()) return false;
    if (!wantedCar) {
        const auto cars = game::PlayerCars::Instance();
        const std::int32_t stored = engine::PreferenceStore::GetInt("SelectedPlayerCarIndex", 0);
        const bool owned = cars && stored >= 0 && static_cast<std::size_t>(stored) < cars->playerCars.size() &&
                           game::CarOwnership::IsOwned(cars->playerCars[static_cast<std::size_t>(stored)]);
        wantedCar = owned ? stored : 0;
    }
    switch (stage) {
        case Stage::Entrance:
            if (Press(runtime, "Entrance", "Play")) stage = Stage::Car;
            break;
        case Stage::Car:
            if (garage->selectedPlayerCarIndex != *wantedCar)
                Press(runtime, "Car Select", "Next");
            else if (Press(runtime, "Car Select", "Select"))
                stage = Stage::Mode;
            break;
        case Stage::Mode:
            if (Press(runtime, "Mode Select", "Offline")) stage = track ? Stage::Track : Stage::Race;
            break;
        case Stage::Track:
            if (Press(runtime, "Track Select", "Track " + std::to_string(*track)))
                stage = Stage::Race;
            else
                stuck = "the menu offers no track with build index " + std::to_string(*track);
            break;
        case Stage::Race:
            if (Press(runtime, "Track Select", "Race")) stage = Stage::Done;
            break;
        case Stage::Done: break;
    }
    return stage == Stage::Done;
}

}  // namespace content
