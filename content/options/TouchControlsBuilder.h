#pragma once
// Builds the race's on-screen driving controls on a 1920 x 1080 reference canvas: steer buttons (left, right)
// or an on-screen wheel or stick at the bottom left, throttle, brake and handbrake at the right above the speed
// gauge, and tilt steering. Which of them show follows the chosen phone scheme, and only while the game is
// driven by touch (game::MobileControls).

#include "engine/core/SceneObject.h"

namespace game {
class MobileControls;
}

namespace content {

class TouchControlsBuilder {
public:
    TouchControlsBuilder() = delete;

    /// Adds "Mobile Controls" under `parent` (a stretched child of a canvas) and returns its component.
    static game::MobileControls& Build(engine::SceneObject& parent);
};

}  // namespace content
