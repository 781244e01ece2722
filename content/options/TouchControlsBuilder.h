#pragma once
// Builds the race's on-screen driving controls on a 1920 x 1080 reference canvas: steer left and right at the
// bottom left, throttle, brake and handbrake at the right above the speed gauge, each a pad a thumb covers.
// They show only while the game is driven by touch (game::MobileControls).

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
