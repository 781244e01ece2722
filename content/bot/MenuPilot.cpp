/*
 * Finds its way through the main menu by looking at what is on screen: Step checks which panel is
 * active and makes the press that leads on from it. Press looks a button up by name under the
 * menu's root object and reports whether it could be clicked. A refused press changes nothing
 * here, so a later frame simply tries again. Once Race has been clicked, Step answers true without
 * touching the menu.
 */
#include "content/bot/MenuPilot.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/profile/CarOwnership.h"
#include "game/menu/MainMenuManager.h"
#include "game/catalog/PlayerCars.h"
#include "game/profile/StoredKeys.h"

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
    if (raceRequested) return true;
    game::MainMenuManager* garage = game::MainMenuManager::Instance();
    if (runtime.ActiveScene().BuildIndex() != 1 || !garage || garage->instantiatedPlayerCars.empty()) return false;
    // Settled once, on the first frame the garage has its cars, and kept from then on. A stored
    // index outside the car list counts as not owned: 7 with five cars gives car 0.
    if (!wantedCar) {
        const auto cars = game::PlayerCars::Instance();
        const std::int32_t stored = game::keys::Get(game::keys::SelectedPlayerCarIndex);
        const bool owned = cars && stored >= 0 && static_cast<std::size_t>(stored) < cars->playerCars.size() &&
                           game::CarOwnership::IsOwned(cars->playerCars[static_cast<std::size_t>(stored)]);
        wantedCar = owned ? stored : 0;
    }
    // Whichever panel is open says what comes next: a menu entered again after a race opens on the car panel.
    const auto open = [](const engine::Handle<engine::SceneObject>& panel) { return panel && panel->ActiveInHierarchy(); };
    if (open(garage->sceneSelectMenu)) {
        // The card and Race take separate frames: the frame that picks the track ends here, and
        // Race is tried from the next one on.
        if (track && !trackPicked) {
            trackPicked = Press(runtime, "Track Select", "Track " + std::to_string(*track));
            if (!trackPicked) stuck = "the menu offers no track with build index " + std::to_string(*track);
        } else if (Press(runtime, "Track Select", "Race")) {
            raceRequested = true;
        }
    } else if (open(garage->modeSelectMenu)) {
        Press(runtime, "Mode Select", "Offline");
    } else if (open(garage->carSelectMenu)) {
        if (garage->selectedPlayerCarIndex != *wantedCar)
            Press(runtime, "Car Select", "Next");
        else
            Press(runtime, "Car Select", "Select");
    } else if (open(garage->entranceMenu)) {
        Press(runtime, "Entrance", "Play");
    }
    return raceRequested;
}

}  // namespace content
