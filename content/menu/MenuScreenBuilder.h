#pragma once
// Builds the main menu's screen on a 1920 x 1080 reference canvas that follows the window's height: the coin
// display, the title and bottom bar, and the panels (entrance with the leaderboard and achievements buttons, car
// select with the stat bars, the buy and select buttons and the paint and wheel shop, mode select, track select,
// options, shop, credits with the game's links, online, loading),
// all wired to the garage and driven by the pointer, touch, the keyboard and a game controller. Buttons are at
// least 90 canvas units tall: 60 pixels at 1280 x 720.

#include <vector>

#include "content/menu/MainMenuSceneRecipe.h"
#include "engine/core/Scene.h"

namespace game {
class MainMenuManager;
}

namespace content {

class MenuScreenBuilder {
public:
    MenuScreenBuilder() = delete;

    /// Adds the screen as a root object "Menu Screen" and wires it to `garage`.
    static void Build(engine::Scene& scene, game::MainMenuManager& garage, const std::vector<MenuTrackEntry>& tracks);
    /// Adds the message pop-up as a root object "Popup Canvas" drawn above every other screen.
    static void BuildPopup(engine::Scene& scene);
};

}  // namespace content
