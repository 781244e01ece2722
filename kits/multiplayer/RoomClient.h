#pragma once
// The game's client of the room service. It connects to a room server, lists the lobby's rooms, creates and
// joins rooms, keeps the room's players with their properties, numbers and master, and follows the master's
// level loads. The race traffic of the room (networked objects, events, car states) is its RoomReplication's,
// which it tells of rooms and scenes and hands the server's messages about it. It also submits scores to the
// server's shared leaderboards and fetches them, from the lobby or without one: no room is needed.
//
// Requests go out at once; their outcome, and everything the server reports, arrives as RoomCallbacks
// during Service(), which the game calls once a frame on the main thread. A request made in the wrong state
// returns false and sends nothing. The client holds no global state: whoever makes it owns it.
//
// The server is not trusted further than its own rules go: a welcome of another protocol version ends the
// connection, and a message with numbers the server never hands out, or one claiming this client's own
// objects, is refused with one warning per kind (ServerMessageChecks.h).

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "kits/mobile/PlayerKey.h"
#include "kits/multiplayer/CarState.h"
#include "kits/multiplayer/ConnectionSettings.h"
#include "kits/multiplayer/RoomCallbacks.h"
#include "kits/multiplayer/RoomReplication.h"
#include "kits/multiplayer/RoomTypes.h"
#include "kits/multiplayer/ServerMessageChecks.h"
#include "kits/multiplayer/Transport.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace multiplayer {

class RoomClient {
public:
    using Clock = std::function<std::uint64_t()>;  ///< (ms) a steady clock
    using ObjectSpawner = RoomReplication::ObjectSpawner;
    using ObjectRemover = RoomReplication::ObjectRemover;
    /// Loads a scene by build index; NotifyLevelLoaded tells the client when it is there.
    using LevelLoader = std::function<void(int buildIndex)>;

    /// Over ENet, with a steady clock.
    RoomClient();
    explicit RoomClient(std::unique_ptr<ClientTransport> transport, Clock clock = {});
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // --- Callbacks -------------------------------------------------------------------------------------------
    /// Registers a callback target; one added twice is called once. Safe to call from inside a callback.
    void AddCallbackTarget(RoomCallbacks& target);
    void RemoveCallbackTarget(RoomCallbacks& target);
    /// Keeps a callback target registered for as long as it lives (a component holds one while enabled); safe
    /// to outlive the client.
    class TargetRegistration {
    public:
        TargetRegistration() = default;
        TargetRegistration(TargetRegistration&& other) noexcept { *this = std::move(other); }
        TargetRegistration& operator=(TargetRegistration&& other) noexcept;
        TargetRegistration(const TargetRegistration&) = delete;
        TargetRegistration& operator=(const TargetRegistration&) = delete;
        ~TargetRegistration() { Remove(); }
        void Remove();

    private:
        friend class RoomClient;
        RoomClient* client = nullptr;
        RoomCallbacks* target = nullptr;
        std::weak_ptr<const bool> clientAlive;
    };
    [[nodiscard]] TargetRegistration RegisterCallbackTarget(RoomCallbacks& target);

    /// Raised whenever a player's number in the room changes.
    [[nodiscard]] engine::Connection OnPlayerNumbersChanged(std::function<void()> handler);

    /// Takes in what arrived and delivers the callbacks; call once a frame.
    void Service();

    // --- Connection ------------------------------------------------------------------------------------------
    /// Starts connecting to the server the settings name; false when already connected or connecting.
    bool ConnectUsingSettings(const ConnectionSettings& settings);
    void Disconnect();
    ClientState State() const { return state; }
    /// Welcomed by the server and not in the middle of a request: in the lobby, a room, or neither.
    bool IsConnectedAndReady() const;
    bool IsConnected() const { return state != ClientState::Disconnected && state != ClientState::Connecting; }
    DisconnectCause LastDisconnectCause() const { return disconnectCause; }
    /// (ms) the round trip to the server.
    int PingMs() const;

    void SetNickname(std::string nickname);
    const std::string& Nickname() const { return nickname; }
    /// The key the next greeting proves this player's names with (the game gives the save's: PlayerKey.h). A
    /// client given none greets with a key of zeros, one every such client shares.
    void SetPlayerKey(const mobile::PlayerKey& key) { playerKey = key; }

    // --- Lobby and matchmaking -------------------------------------------------------------------------------
    bool JoinLobby();
    bool LeaveLobby();
    bool InLobby() const { return state == ClientState::InLobby; }
    /// Creates the room and enters it; an empty name lets the server choose one.
    bool CreateRoom(const std::string& name, const RoomOptions& options = {});
    bool JoinRoom(const std::string& name);
    bool JoinRandomRoom();
    /// Takes back the place this client left as inactive in the named room.
    bool RejoinRoom(const std::string& name);
    /// With becomeInactive the room keeps this player's place for its time to live.
    bool LeaveRoom(bool becomeInactive = false);

    // --- The room --------------------------------------------------------------------------------------------
    bool InRoom() const { return state == ClientState::InRoom && room.has_value(); }
    const Room* CurrentRoom() const { return room ? &*room : nullptr; }
    /// The players in the room now, by actor number (inactive ones left out).
    std::vector<const Player*> PlayerList() const;
    const Player* FindPlayer(std::int32_t actorNumber) const;
    const Player* LocalPlayer() const;
    std::int32_t LocalActorNumber() const { return InRoom() ? localActor : 0; }
    bool IsMasterClient() const { return InRoom() && room->masterActor == localActor; }
    const Player* MasterClient() const;
    /// The player's number within the room (0..7), -1 when it has none.
    int PlayerNumber(std::int32_t actorNumber) const;

    /// Changes properties of a player; the server lets a player change only its own. Values of Nothing remove keys.
    bool SetPlayerProperties(std::int32_t actorNumber, const PropertyTable& changes);
    bool SetLocalPlayerProperties(const PropertyTable& changes) { return SetPlayerProperties(localActor, changes); }
    bool SetScore(std::int32_t score);
    /// Room properties, open and visible flags: the master's to change.
    bool SetRoomProperties(const PropertyTable& changes);
    bool SetRoomOpen(bool open);
    bool SetRoomVisible(bool visible);

    // --- Scenes ----------------------------------------------------------------------------------------------
    /// When on, a level the master loads is loaded by every client of the room.
    void SetAutomaticSceneSync(bool on) { automaticSceneSync = on; }
    bool AutomaticSceneSync() const { return automaticSceneSync; }
    void SetLevelLoader(LevelLoader loader) { levelLoader = std::move(loader); }
    /// Loads a level through the service: the master of a room with scene sync takes the room along; anyone
    /// else, online or not, just loads it.
    void LoadLevel(int buildIndex);
    /// The game reports a loaded scene; objects and events held for it are delivered now.
    void NotifyLevelLoaded(int buildIndex);
    int LoadedLevel() const { return loadedLevel; }
    /// Loads levels with the runtime and follows its scene loads. The client must not outlive the runtime.
    void FollowRuntimeScenes(engine::Runtime& runtime);

    // --- Networked objects, events, car states: the replication's, asked only while in the room ---------------
    void SetObjectSpawner(ObjectSpawner spawner) { replication.SetObjectSpawner(std::move(spawner)); }
    void SetObjectRemover(ObjectRemover remover) { replication.SetObjectRemover(std::move(remover)); }
    /// Makes a networked object owned by this player, shown by everybody in the room, late joiners included.
    const NetworkedObject* Instantiate(const std::string& path, engine::Vec3 position, engine::Quat rotation) {
        return InRoom() ? replication.Instantiate(path, position, rotation) : nullptr;
    }
    bool DestroyNetworked(std::int32_t viewId) { return InRoom() && replication.DestroyNetworked(viewId); }
    const NetworkedObject* FindObject(std::int32_t viewId) const { return replication.FindObject(viewId); }
    const std::map<std::int32_t, NetworkedObject>& Objects() const { return replication.Objects(); }
    /// Sends a message reliably to the others in the room; forThisScene holds it for receivers still loading.
    bool RaiseEvent(std::uint8_t code, const PropertyTable& content, bool forThisScene = false) {
        return InRoom() && replication.RaiseEvent(code, content, forThisScene);
    }
    /// Sends a car's state unreliably to the others; the client stamps its sequence and clock.
    bool SendCarState(CarState state) { return InRoom() && replication.SendCarState(state); }
    // --- Shared leaderboards --------------------------------------------------------------------------------
    /// Sends a score (0 or more) to a board of the server, where it is named by this client's nickname. The
    /// request number it returns comes back with OnScoreSubmitted; 0 when not welcomed yet or the id is invalid.
    std::uint32_t SubmitScore(const std::string& leaderboardId, std::int64_t score);
    /// Asks for the best `rows` (1..Limits::kLeaderboardRows) of a board and this player's own row; the answer
    /// comes with OnLeaderboardReceived under the number returned, 0 when nothing was sent.
    std::uint32_t RequestLeaderboard(const std::string& leaderboardId, int rows);
    /// Welcomed by the server, whatever the lobby or the room is doing: leaderboard requests may be sent.
    bool IsWelcomed() const;

    /// How many messages of a kind this connection refused (see ServerMessageChecks.h).
    int RefusedMessages(ServerFault fault) const { return faults.Count(fault); }

    /// (ms) this client's clock, the one car states are stamped with.
    std::uint64_t NowMs() const { return clock(); }

private:
    template <class Call>
    void Raise(Call call);
    bool Send(const ClientMessage& message);
    void Received(const ServerMessage& message);
    void On(const Welcome&);
    void On(const Refused&);
    void On(const LobbyJoined&);
    void On(const LobbyLeft&);
    void On(const RoomList&);
    void On(const RoomJoined&);
    void On(const OperationFailed&);
    void On(const RoomLeft&);
    void On(const PlayerEntered&);
    void On(const PlayerLeft&);
    void On(const MasterChanged&);
    void On(const PlayerPropertiesChanged&);
    void On(const NicknameChanged&);
    void On(const RoomPropertiesChanged&);
    void On(const LevelLoaded&);
    void On(const PlayerNumbers&);
    void On(const ObjectInstantiated&);
    void On(const ObjectDestroyed&);
    void On(const EventRaised&);
    void On(const CarStateRelayed&);
    void On(const ScoreSubmitted&);
    void On(const LeaderboardPage&);
    void On(const Redirected&);
    std::uint32_t NextRequest();
    void RaisePlayerNumbersChanged();
    void Lost(bool timedOut);
    void ForgetRoom();
    void FollowRoomLevel();
    ClientState SettledState() const { return inLobby ? ClientState::InLobby : ClientState::ConnectedToMaster; }

    std::unique_ptr<ClientTransport> transport;
    Clock clock;
    std::vector<RoomCallbacks*> targets;
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
    engine::Event<> playerNumbersChanged;
    engine::Connection sceneLoadedConnection;

    ClientState state = ClientState::Disconnected;
    DisconnectCause disconnectCause = DisconnectCause::None;
    DisconnectCause pendingCause = DisconnectCause::None;  // what a refusal said, until the connection closes
    std::string nickname;
    std::string greetedAs;  // the nickname the greeting carried
    mobile::PlayerKey playerKey;  // never logged
    bool inLobby = false;
    Operation joining = Operation::Other;
    /// The room a JoinRoom asked for, and its rejoin token: asked again of the server a redirect names.
    multiplayer::JoinRoom joinRequest;
    /// Following a redirect: the connection to the other server and its greeting run while the state stays
    /// JoiningRoom, and the lobby hears nothing of them.
    bool following = false;
    bool redirected = false;  // this join was redirected once; a second redirect is not followed
    std::optional<Room> room;
    std::int32_t localActor = 0;
    std::map<std::string, std::uint64_t> rejoinTokens;  // by room name, for places left as inactive
    std::uint64_t lastToken = 0;

    bool automaticSceneSync = false;
    LevelLoader levelLoader;
    int loadedLevel = -1;
    int requestedLevel = -1;  // asked of the loader, not yet reported loaded
    std::uint32_t lastRequest = 0;  // the number of the last leaderboard request
    ServerFaultLog faults;
    std::bitset<static_cast<std::size_t>(DecodeError::Count)> malformedSeen;  // kinds warned about once

    /// Hands what the replication reports on to every callback target.
    class ReplicationReports final : public RoomCallbacks {
    public:
        explicit ReplicationReports(RoomClient& client) : client(client) {}
        void OnRoomEvent(const RoomEvent& event) override;
        void OnObjectSpawned(const NetworkedObject& object) override;
        void OnObjectRemoved(const NetworkedObject& object) override;
        void OnCarState(std::int32_t sender, const CarState& state) override;

    private:
        RoomClient& client;
    };
    ReplicationReports replicationReports{*this};
    RoomReplication replication;
};

}  // namespace multiplayer
