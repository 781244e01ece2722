#pragma once
// What the room client knows of the service: its connection state, the players and the room it is in, the
// networked objects and the events it passes on.

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "kits/multiplayer/Properties.h"
#include "kits/multiplayer/Protocol.h"

namespace engine {
class SceneObject;
}

namespace multiplayer {

enum class ClientState {
    Disconnected,
    Connecting,          ///< the transport is reaching the server
    Greeting,            ///< connected; the server has not yet welcomed this client
    ConnectedToMaster,   ///< welcomed, in no lobby and no room
    JoiningLobby,
    InLobby,
    JoiningRoom,         ///< creating or joining a room
    InRoom,
    LeavingRoom,
    Disconnecting,
};
/// The state's name as the status panel shows it, e.g. "ConnectedToMaster".
const char* ClientStateName(ClientState state);

enum class DisconnectCause {
    None,
    ClientRequest,      ///< Disconnect() was called
    InvalidAddress,     ///< the server's address could not be resolved
    ServerUnreachable,  ///< nothing answered at the address
    ConnectionLost,     ///< the server stopped answering
    ServerClosed,       ///< the server closed the connection or shut down
    ProtocolMismatch,   ///< the server speaks another protocol version
    DroppedByServer,    ///< the server dropped this client (flooding, malformed messages)
    ServerFull,
    NameTaken,          ///< the greeting's nickname belongs to another player's key
};
const char* DisconnectCauseName(DisconnectCause cause);

struct Player {
    std::int32_t actorNumber = 0;  ///< counted from 1 within the room, never reused in it
    std::string nickname;
    bool isLocal = false;
    bool isInactive = false;  ///< left as inactive; its place is kept for the room's time to live
    std::int8_t number = -1;  ///< the player's number within the room, 0..7; -1 before the server gave one
    PropertyTable customProperties;

    /// The per-player score, 0 until one was set.
    std::int32_t Score() const { return PropertyInt(customProperties, kScoreKey); }
};

struct RoomOptions {
    std::uint8_t maxPlayers = kMaxPlayersPerRoom;  ///< 2..8; the server refuses anything else
    bool isVisible = true;  ///< listed in the lobby
    bool isOpen = true;     ///< others may join
    std::uint32_t playerTtlMs = 0;  ///< (ms) how long a player who left as inactive keeps its place
    PropertyTable customProperties;
};

/// One room as the lobby lists it.
using RoomInfo = RoomListing;

struct Room {
    std::string name;
    std::uint8_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    std::uint32_t playerTtlMs = 0;
    PropertyTable customProperties;
    std::int32_t masterActor = 0;
    std::int32_t level = -1;  ///< the build index the master loaded; -1 before any
    std::map<std::int32_t, Player> players;  ///< every player, inactive ones too, by actor number

    /// Players who are in the room now (not the inactive ones).
    int PlayerCount() const;
};

/// A networked object: made by its owner, shown by everybody in the room, gone when its owner leaves.
struct NetworkedObject {
    std::int32_t viewId = 0;
    std::int32_t owner = 0;
    std::string path;  ///< the resources path it was made from
    engine::Vec3 position{0.0f};
    engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t level = -1;
    bool isMine = false;
    engine::Handle<engine::SceneObject> object;  ///< what the spawner made of it; empty without a spawner
};

/// A message one player raised for the others of the room.
struct RoomEvent {
    std::int32_t sender = 0;  ///< as the server knows the sender, not as the message claims
    std::uint8_t code = 0;
    PropertyTable content;
};

}  // namespace multiplayer
