#pragma once
// The race controller's room service over the game's room client: scene sync, the local actor number, leaving
// the room, and networked cars made from the car catalogue (the own car as the race's player car, the others'
// as cars that follow what their owners send).

#include "game/race/OnlineRaceService.h"

namespace multiplayer {
class RoomClient;
}

namespace game {

class RoomRaceService final : public OnlineRaceService {
public:
    explicit RoomRaceService(multiplayer::RoomClient& client) : client(client) {}

    /// Installs a service over `client` for the race controller and lets the client spawn networked cars.
    static void InstallFor(multiplayer::RoomClient& client);

    void SetAutomaticSceneSync(bool on) override;
    int LocalActorNumber() const override;
    int LocalStartPlace() const override;
    engine::SceneObject* InstantiateNetworked(const std::string& resourcePath, engine::Vec3 position,
                                              engine::Quat rotation) override;
    void LeaveRoom(bool becomeInactive) override;

private:
    multiplayer::RoomClient& client;
};

}  // namespace game
