#pragma once
// The race controller's room service over the runtime's room client: scene sync, the local actor number, leaving
// the room, and networked cars made from the car catalogue (the own car as the race's player car, the others'
// as cars that follow what their owners send).

#include <functional>

#include "game/seams/OnlineRaceService.h"

namespace multiplayer {
class RoomClient;
}
namespace vehicle {
class VehicleController;
}

namespace game {

class RoomRaceService final : public OnlineRaceService {
public:
    /// Makes another player's car visible and audible; may be empty (headless tests).
    using CarDresser = std::function<void(vehicle::VehicleController&)>;

    /// Installs a service over `client` for the race controller and lets the client spawn networked cars; the
    /// own car is dressed as the race's player car is, the others' with `dressOthers`.
    static void InstallFor(multiplayer::RoomClient& client, CarDresser dressOthers = {});

    void SetAutomaticSceneSync(bool on) override;
    int LocalActorNumber() const override;
    int LocalStartPlace() const override;
    engine::SceneObject* InstantiateNetworked(const std::string& resourcePath, engine::Vec3 position,
                                              engine::Quat rotation) override;
    void LeaveRoom(bool becomeInactive) override;
    bool InRoom() const override;
};

}  // namespace game
