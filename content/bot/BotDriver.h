#pragma once
// Puts a car in the autopilot's hands, following the racing line of the loaded track.

#include <string_view>

namespace engine {
class SceneObject;
}

namespace content {

class BotDriver {
public:
    /// Adds an autopilot to the car (a spawned vehicle's root object) that follows the loaded track's racing line.
    /// `settings` names the autopilot settings asset it drives with; empty: the game's own. False when the scene
    /// has no track or the object is no car.
    static bool TakeWheel(engine::SceneObject& car, std::string_view settings = {});
};

}  // namespace content
