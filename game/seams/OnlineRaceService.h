#pragma once
// The room service as the race controller needs it in an online race: scene sync, the local player's number,
// the networked car and leaving the room. game/online installs one (RoomRaceService); without it an online race
// spawns no car and says so in the log.

#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {
class SceneObject;
}

namespace game {

class OnlineRaceService {
public:
    virtual ~OnlineRaceService() = default;

    /// The installed service, or nullptr.
    static OnlineRaceService* Current();
    /// Takes over the service; nullptr removes it.
    static void Install(std::unique_ptr<OnlineRaceService> service);

    /// Whether every client of the room follows the master's scene loads.
    virtual void SetAutomaticSceneSync(bool on) = 0;
    /// The local player's actor number within the room, counted from 1.
    virtual int LocalActorNumber() const = 0;
    /// The local player's start place, counted from 0: its number within the room, which stays below the
    /// room's size however many players came and went (actor numbers are never reused).
    virtual int LocalStartPlace() const { return LocalActorNumber() - 1; }
    /// Creates a networked object from a resources path (interest group 0, no instantiation data); nullptr on failure.
    virtual engine::SceneObject* InstantiateNetworked(const std::string& resourcePath, engine::Vec3 position,
                                                      engine::Quat rotation) = 0;
    /// Leaves the room; with becomeInactive the service keeps the player's slot as inactive.
    virtual void LeaveRoom(bool becomeInactive) = 0;
    /// Whether the local player is in a room, so a scene load starts the room's race.
    virtual bool InRoom() const = 0;
};

}  // namespace game
