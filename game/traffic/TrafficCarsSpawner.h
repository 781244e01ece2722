#pragma once
// Fills a track with traffic once, before its first frame: shuffles its car templates and its spawn places (the
// active objects below `spawnPointsContainer`) with the race's seeded random numbers and puts up to
// `maximumVehicles` cars on distinct places, each facing either way along its place, under a child
// "Traffic Vehicles". The same seed gives the same traffic.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/RacingLine.h"

namespace vehicle {
class VehicleController;
}

namespace game {

class TrafficCarsSpawner : public engine::Component {
public:
    /// Templates to build traffic from; shuffled in place by Spawn().
    std::vector<std::shared_ptr<const vehicle::CarTemplate>> spawnableTrafficCars;
    /// Its active descendants are the spawn places.
    engine::Handle<engine::SceneObject> spawnPointsContainer;
    std::int32_t maximumVehicles = 15;

    /// The lanes the cars drive; each car takes the one that runs the way it faces.
    std::vector<std::shared_ptr<const vehicle::RacingLine>> lanes;
    /// Layer of the spawned cars (a crash into one is a crash for the scoring).
    int carLayer = 0;
    /// Called on each car as it is made, e.g. to give it a body to draw; may be empty.
    std::function<void(vehicle::VehicleController&)> dressCar;

    /// Runs the spawning; called before the spawner's first frame. Returns the cars made.
    std::vector<vehicle::VehicleController*> Spawn();

    const std::vector<engine::Handle<engine::SceneObject>>& SpawnPositions() const { return spawnPositions; }

protected:
    void OnFirstFrame() override;

private:
    std::vector<engine::Handle<engine::SceneObject>> spawnPositions;
};

}  // namespace game
