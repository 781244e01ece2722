#include "content/bot/BotDriver.h"

#include "content/track/TrackInfo.h"
#include "engine/core/SceneObject.h"
#include "kits/vehicle/Autopilot.h"
#include "kits/vehicle/VehicleController.h"

namespace content {

bool BotDriver::TakeWheel(engine::SceneObject& car) {
    const TrackInfo* track = TrackInfo::Find();
    auto* vehicle = car.FindComponent<vehicle::VehicleController>();
    if (!track || !track->racingLine || !vehicle) return false;
    auto& pilot = car.AddComponent<vehicle::Autopilot>();
    pilot.line = track->racingLine;
    pilot.vehicle = vehicle;
    return true;
}

}  // namespace content
