#pragma once
// A traffic car without physics driving, for a straight road: it rolls ahead at a constant speed with its wheels
// spinning, never passes the stop line across the world x axis (the road's end), and every trigger contact (the
// player touching its trigger, a volume at the end of its road) sends it 150 to 250 m back along its road.
//
// No track places it yet: every track is a closed loop whose traffic follows the lanes (TrafficCarsSpawner with
// the kit's AI cars), and a car that only rolls straight ahead would leave such a road at its first bend. It
// waits for a track with a straight road of its own, such as a highway running beside a circuit along +x.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsEvents.h"

namespace game {

class SimpleTrafficCar : public engine::Component, public engine::TriggerListener {
public:
    float speed = 1.0f;  ///< (m/s) along its own forward axis
    std::vector<engine::Handle<engine::SceneObject>> wheels;  ///< wheel meshes spun about their own right axis
    float stopLineX = 1000.0f;  ///< (m) world x it never drives beyond in +x

    engine::Vec3 SpawnPoint() const { return spawnPoint; }

    void OnTriggerEnter(engine::Collider& other) override;

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    engine::Routine ReEnable(float delay);
    engine::Vec3 spawnPoint{0.0f};
};

}  // namespace game
