#pragma once
// A city car that drives itself along a lane: it picks, of the lanes it is given, the nearest one that runs the
// way it faces, follows it by pure pursuit at the lane's speeds (points of a RacingLine, km/h), and brakes for any
// car whose footprint reaches into its lane ahead of it (traffic, the player sliding across) to keep a time gap,
// down to a stop. It measures along the lane itself, not along its nose, so a bend never hides a car or shows one
// that stands in the other lane.
// It writes the car's `inputs` in the car's drive step, as deterministic as the car.

#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "kits/vehicle/RacingLine.h"

namespace vehicle {
class VehicleController;
}

namespace traffic {

class TrafficCar : public engine::Component {
public:
    /// The lanes it may drive, each in its own direction of travel; the one it takes is chosen when it is enabled.
    std::vector<std::shared_ptr<const vehicle::RacingLine>> lanes;
    /// The car it drives; empty means the vehicle controller on its own object.
    engine::Handle<vehicle::VehicleController> vehicle;

    float speedScale = 1.0f;    ///< multiplies the lane's speeds
    float lookAhead = 7.0f;     ///< (m) least distance to the pursued point; grows with speed
    float standstillGap = 6.0f; ///< (m) bumper to bumper when stopped behind something
    float timeGap = 1.4f;       ///< (s) kept to what is ahead at speed
    float scanDistance = 45.0f; ///< (m) along the lane it looks for a car in its way

    /// The lane it follows, or nullptr before it drove.
    const vehicle::RacingLine* Lane() const { return lane.get(); }
    /// (m) along its lane.
    float Progress() const { return progress; }
    /// (m) from its front bumper to the nearest car in its lane ahead; infinity when the lane is clear.
    float GapAhead() const { return gap; }
    /// (m) to the right of its lane.
    float LaneOffset() const { return offset; }
    /// (m/s) it aims for now.
    float TargetSpeed() const { return target; }

    /// Chooses the lane again from where the car stands and how it faces (after it was moved).
    void Relocate();
    /// Puts the car back on its lane `metres` behind where it was (wrapping round a closed lane), or further back
    /// where another car stands there, facing along it and at rest. False without a car or a lane.
    bool MoveBack(float metres);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Drive(vehicle::VehicleController& car);
    void ChooseLane(const vehicle::VehicleController& car);
    float ScanAhead(const vehicle::VehicleController& car, float bumper, float halfWidth, float reach) const;

    engine::Connection connection;
    engine::Handle<vehicle::VehicleController> driven;
    std::shared_ptr<const vehicle::RacingLine> lane;
    float progress = 0.0f;
    float gap = std::numeric_limits<float>::infinity();
    float offset = 0.0f;
    float target = 0.0f;
};

}  // namespace traffic
