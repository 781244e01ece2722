#pragma once
// Keeps only the traffic near the camera running: each frame every traffic car below this object is shown
// within `activeDistance` of the main camera and hidden (its physics and driving off, its place kept) from there
// on, so far-away traffic costs nothing.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

namespace traffic {
class TrafficCar;
}

namespace game {

class TrafficCarContainer : public engine::Component {
public:
    engine::Handle<engine::SceneObject> cam;  ///< replaced before the first frame by the main camera's object
    std::vector<engine::Handle<traffic::TrafficCar>> trafficCars;  ///< replaced before the first frame
    float activeDistance = 120.0f;  ///< (m) a car this far from the camera or further is hidden

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

}  // namespace game
