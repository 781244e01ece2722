/*
 * Switches each car's object on or off by its straight-line distance from the camera, using
 * handles gathered once in OnFirstFrame, so cars added below this object later are left alone.
 */
#include "game/traffic/TrafficCarContainer.h"

#include "engine/render/Camera.h"
#include "kits/traffic/TrafficCar.h"

namespace game {

void TrafficCarContainer::OnFirstFrame() {
    engine::Camera* main = engine::Camera::Main();
    cam = main ? &main->Object() : nullptr;
    trafficCars.clear();
    // Cars that start hidden are gathered too; otherwise OnFrame could never show them.
    for (traffic::TrafficCar* car : Object().FindComponentsInChildren<traffic::TrafficCar>(engine::Inactive::Include))
        trafficCars.emplace_back(car);
}

void TrafficCarContainer::OnFrame() {
    const engine::SceneObject* camera = cam.Get();
    if (!camera) return;
    const engine::Vec3 eye = camera->Position();
    for (const auto& handle : trafficCars) {
        traffic::TrafficCar* car = handle.Get();
        if (!car) continue;
        engine::SceneObject& object = car->Object();
        const bool near = glm::distance(object.Position(), eye) < activeDistance;
        // Only a change of state reaches SetActive.
        if (object.ActiveSelf() != near) object.SetActive(near);
    }
}

}  // namespace game
