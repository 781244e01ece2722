#pragma once
// Builds the options panel that the main menu and the race's pause panel both place: a full-screen child of a
// canvas object with the control schemes, the quality levels, the eight picture switches, the draw distance
// and the two volumes, all wired to the OptionsManager on the panel itself, so showing the panel restores
// every control from the save. Starts hidden.
//
// Placing it (on a 1920 x 1080 reference canvas):
//
//     game::OptionsManager& options = content::OptionsPanelBuilder::Build(canvasRoot, [panel] { ...back... });
//     openButton.onClick.Add([&options] { options.Object().SetActive(true); });

#include <functional>

#include "engine/core/SceneObject.h"

namespace game {
class OptionsManager;
}

namespace content {

struct OptionsPanelSettings {
    bool withQuitButton = false;  ///< a "QUIT GAME" button beside "BACK" (the main menu has one, a race does not)
};

class OptionsPanelBuilder {
public:
    OptionsPanelBuilder() = delete;

    /// Adds "Options Panel" under `parent` (a canvas or a stretched child of one), hidden. Its "BACK" button
    /// hides it and then calls onBack (may be empty). Returns the panel's OptionsManager.
    static game::OptionsManager& Build(engine::SceneObject& parent, std::function<void()> onBack,
                                       OptionsPanelSettings settings = {});
};

}  // namespace content
