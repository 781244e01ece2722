#pragma once
// The lap of a track: owns the checkpoints below it and keeps the start/finish checkpoint hidden until the
// player has passed another one; touching it then completes the lap and finishes the race.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class Waypoint;

class WaypointManager : public engine::Component {
public:
    engine::Handle<Waypoint> startFinishWaypoint;  ///< set in the scene; one of the checkpoints below

    /// Records the pass and arms the finish; the start/finish checkpoint completes the lap.
    void WaypointPassed(Waypoint& wp);
    /// Hides the whole lap (no checkpoint can fire again) and finishes the race.
    void LapCompleted();

    /// Passed flag per checkpoint (0 or 1), in the order they were collected.
    const std::vector<std::int32_t>& WaypointIDs() const { return waypointIDs; }
    const std::vector<engine::Handle<Waypoint>>& Waypoints() const { return waypoints; }

protected:
    void OnFirstFrame() override;

private:
    std::vector<engine::Handle<Waypoint>> waypoints;
    std::vector<std::int32_t> waypointIDs;
};

}  // namespace game
