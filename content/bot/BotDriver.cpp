/*
 * Adds an autopilot to a car and gives it the loaded track's racing line and the car's vehicle
 * controller.
 */
#include "content/bot/BotDriver.h"

#include "content/track/TrackInfo.h"
#include "engine/core/SceneObject.h"
#include "kits/vehicle/Autopilot.h"
#include "kits/vehicle/AutopilotSettings.h"
#include "kits/vehicle/VehicleController.h"

namespace content {

bool BotDriver::TakeWheel(engine::SceneObject& car, std::string_view settings) {
    const TrackInfo* track = TrackInfo::Find();
    auto* vehicle = car.FindComponent<vehicle::VehicleController>();
    // Everything is checked before the component is added, so a refused car is left as it was.
    if (!track || !track->racingLine || !vehicle) return false;
    auto& pilot = car.AddComponent<vehicle::Autopilot>();
    pilot.line = track->racingLine;
    pilot.vehicle = vehicle;
    if (!settings.empty()) pilot.settings = vehicle::AutopilotSettings::Load(settings);
    return true;
}

}  // namespace content
