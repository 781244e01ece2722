/*
 * Collects the active checkpoints once on the first frame, then reacts to the passes they report.
 * A pass shows the start/finish checkpoint; a pass of that one hides the lap object and then asks
 * the race to finish.
 */
#include "game/race/WaypointManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/race/GameplayManager.h"
#include "game/race/Waypoint.h"

namespace game {
namespace {

void SetShown(const engine::Handle<Waypoint>& waypoint, bool shown) {
    if (Waypoint* target = waypoint.Get()) target->Object().SetActive(shown);
}

}  // namespace

void WaypointManager::OnFirstFrame() {
    waypoints.clear();
    for (Waypoint* waypoint : Object().FindComponentsInChildren<Waypoint>(engine::Inactive::Skip))
        waypoints.emplace_back(waypoint);
    // Entry i belongs to waypoints[i], so both vectors are rebuilt together.
    waypointIDs.assign(waypoints.size(), 0);
    // Hidden only after the collection, which skips inactive objects and would otherwise miss it.
    SetShown(startFinishWaypoint, false);
}

void WaypointManager::WaypointPassed(Waypoint& wp) {
    const engine::Handle<Waypoint> passed(wp);
    if (auto it = std::find(waypoints.begin(), waypoints.end(), passed); it != waypoints.end())
        waypointIDs[static_cast<std::size_t>(it - waypoints.begin())] = 1;
    SetShown(startFinishWaypoint, true);
    if (passed == startFinishWaypoint) LapCompleted();
}

void WaypointManager::LapCompleted() {
    engine::Log::Info("race", "LapCompleted");
    Object().SetActive(false);
    if (GameplayManager* race = GameplayManager::Instance()) race->FinishRace();
}

}  // namespace game
