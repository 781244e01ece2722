/*
 * Turns shuffled templates and places into traffic cars, all in one pass of Spawn. Place k gets
 * car k while the templates are taken in rotation, so the number of cars is bounded by both
 * `maximumVehicles` and the places found. Each car is built by the vehicle spawner, then named,
 * parented, layered and given its driving and respawn components before `dressCar` sees it. The
 * random draws come in a fixed order: templates, places, then one per car for its direction.
 */
#include "game/traffic/TrafficCarsSpawner.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Units.h"
#include "game/traffic/TrafficCarRespawn.h"
#include "kits/traffic/TrafficCar.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace game {
namespace {

/// The Fisher-Yates shuffle with the game's random numbers: entry i swaps with one of i .. n - 1.
template <class T>
void Shuffle(std::vector<T>& items) {
    const int n = static_cast<int>(items.size());
    for (int i = 0; i < n; ++i) std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(engine::Random::Int(i, n))]);
}

}  // namespace

void TrafficCarsSpawner::OnFirstFrame() { Spawn(); }

std::vector<vehicle::VehicleController*> TrafficCarsSpawner::Spawn() {
    std::vector<vehicle::VehicleController*> made;
    engine::SceneObject* container = spawnPointsContainer.Get();
    if (!container) {
        engine::Log::Warning("traffic", "The traffic spawner " + Object().Name() + " has no spawn places");
        return made;
    }
    // Made before the templates are checked, so an empty template list still leaves an empty
    // holder.
    engine::SceneObject& holder = Object().CreateChild("Traffic Vehicles");

    // The container's active descendants at any depth; the container itself is no place.
    for (engine::SceneObject* place : container->Hierarchy(engine::Inactive::Skip))
        if (place != container) spawnPositions.emplace_back(place);

    Shuffle(spawnableTrafficCars);
    Shuffle(spawnPositions);
    const int templates = static_cast<int>(spawnableTrafficCars.size());
    if (templates == 0) return made;

    int c = 0;
    for (int k = 0; k < maximumVehicles; ++k) {
        // With three templates the cars take 1, 2, 0, 1 and so on; with one, always 0.
        c = c + 1 < templates ? c + 1 : 0;  // the first car takes template 1 when there are two or more
        if (k >= static_cast<int>(spawnPositions.size())) break;
        const engine::SceneObject* place = spawnPositions[static_cast<std::size_t>(k)].Get();
        // Drawn before the place is checked, so a place that has gone still uses its draw and the
        // later cars keep their directions.
        const bool flip = engine::Random::Int(0, 2) == 1;
        if (!place) continue;
        engine::Quat rotation = place->Rotation();
        if (flip) rotation = rotation * glm::angleAxis(engine::kPi, engine::kUp);  // about its own up axis

        vehicle::SpawnOptions options;
        options.controllable = true;
        options.engineRunning = true;
        options.cabinCollider = false;
        vehicle::VehicleController& car = vehicle::VehicleSpawner::Spawn(
            Object().OwnerScene(), spawnableTrafficCars[static_cast<std::size_t>(c)], place->Position(), rotation, options);
        engine::SceneObject& root = car.Object();
        root.SetName("Traffic " + std::to_string(k + 1) + " " + root.Name());
        root.SetParent(&holder, /*keepWorldPose=*/true);
        for (engine::SceneObject* part : root.Hierarchy()) part->SetLayer(carLayer);
        root.AddComponent<traffic::TrafficCar>().lanes = lanes;
        root.AddComponent<TrafficCarRespawn>();
        // Runs after the layer loop, so parts added here are not reached by it.
        if (dressCar) dressCar(car);
        made.push_back(&car);
    }
    return made;
}

}  // namespace game
