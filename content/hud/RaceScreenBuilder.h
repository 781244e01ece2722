#pragma once
// Builds a track scene's race screen: one canvas (1920 x 1080 reference) with the race panel (points and
// combo top centre, combo gauge below them, coins and multiplier top left, clock and targets top right,
// speed gauge bottom right), the results panel with its slide-in and count-up chain, the replay panel and
// the pause panel, all wired to the overlay's components and to the race controller's buttons.

#include "engine/core/Scene.h"

namespace game {
class UICanvasManager;
}

namespace content {

class RaceScreenBuilder {
public:
    RaceScreenBuilder() = delete;

    /// Adds the screen as a root object "Race Screen" and returns its overlay.
    static game::UICanvasManager& Build(engine::Scene& scene);
};

}  // namespace content
