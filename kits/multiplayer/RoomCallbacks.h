#pragma once
// The room client's callbacks, delivered on the thread that calls RoomClient::Service (the main thread).
// A component overrides what it needs and registers while it is enabled.

#include <cstdint>
#include <string>
#include <vector>

#include "kits/multiplayer/CarState.h"
#include "kits/multiplayer/RoomTypes.h"

namespace multiplayer {

class RoomCallbacks {
public:
    virtual ~RoomCallbacks() = default;

    // Connection
    virtual void OnConnectedToMasterServer() {}  ///< welcomed; again after leaving a room
    virtual void OnDisconnected(DisconnectCause /*cause*/) {}

    // Lobby
    virtual void OnLobbyJoined() {}
    virtual void OnLobbyLeft() {}
    /// Rooms that appeared or changed, and rooms marked removedFromList; the whole list on joining the lobby.
    virtual void OnRoomListChanged(const std::vector<RoomInfo>& /*rooms*/) {}

    // Matchmaking
    virtual void OnRoomCreated() {}
    virtual void OnRoomCreateFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnRoomJoined() {}
    virtual void OnRoomJoinFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnRandomJoinFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnRoomLeft() {}

    // In the room
    virtual void OnPlayerJoined(const Player& /*player*/) {}
    /// player.isInactive tells whether the place is kept.
    virtual void OnPlayerLeft(const Player& /*player*/) {}
    virtual void OnMasterChanged(const Player& /*newMaster*/) {}
    virtual void OnPlayerPropertiesChanged(const Player& /*player*/, const PropertyTable& /*changes*/) {}
    virtual void OnRoomPropertiesChanged(const PropertyTable& /*changes*/) {}
    virtual void OnPlayerNumbersChanged() {}
    /// The server refused a request that has no failure callback of its own (properties, level, objects).
    virtual void OnRequestRefused(Operation /*operation*/, std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnRoomEvent(const RoomEvent& /*event*/) {}
    virtual void OnObjectSpawned(const NetworkedObject& /*object*/) {}
    virtual void OnObjectRemoved(const NetworkedObject& /*object*/) {}
    virtual void OnCarState(std::int32_t /*sender*/, const CarState& /*state*/) {}

    // Shared leaderboards
    /// The answer to RoomClient::SubmitScore's request: stored on the server's disk, or not (the server keeps no
    /// leaderboard, or its file refused the score).
    virtual void OnScoreSubmitted(std::uint32_t /*request*/, bool /*stored*/) {}
    /// The answer to RoomClient::RequestLeaderboard; page.available is false when the server keeps no leaderboard.
    virtual void OnLeaderboardReceived(const LeaderboardPage& /*page*/) {}
};

}  // namespace multiplayer
