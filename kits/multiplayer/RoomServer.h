#pragma once
// The room server's rules: welcomes clients of the right protocol, keeps the lobby's room list, runs rooms
// of 2 to 8 players with their master, properties, player numbers, inactive places, cached networked
// objects and scene sync, relays events and car states, and takes scores for the shared leaderboards and
// answers requests for them (in the lobby too: no room is needed). It trusts nothing a client sends: the actor
// of a message is the one its connection belongs to, a nickname is the player key's that claimed it first (a
// greeting or a rename with another key's name is refused), a score is named by the connection's nickname, every
// message is checked against the limits, and a peer that floods or keeps sending garbage is dropped. Connections
// that have not greeted have places of their own, few, and lose them after a few seconds of silence; levels and
// scores are relayed only within their ranges.
//
// It is driven from outside: Handle() each transport event, Tick() now and then; time comes in as an
// argument, so the rules run the same in a test as in the server program.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "kits/multiplayer/PlayerNames.h"
#include "kits/multiplayer/Protocol.h"
#include "kits/multiplayer/RoomDirectory.h"
#include "kits/multiplayer/SharedBoard.h"
#include "kits/multiplayer/Transport.h"

namespace multiplayer {

struct ServerSettings {
    std::size_t maxClients = 3800;        ///< greeted clients at most
    /// Connections that have not greeted yet, at most; they never take the places of greeted clients.
    std::size_t maxHalfOpen = 256;
    std::uint32_t greetingTimeoutMs = 5000;  ///< (ms) a connection that has not greeted by then is dropped
    std::size_t maxRooms = 2000;
    std::uint32_t maxPlayerTtlMs = 5 * 60 * 1000;  ///< (ms) a longer time to live asked for is cut to this
    double messagesPerSecond = 100.0;              ///< per client, sustained; car states take 20 of it
    double messageBurst = 200.0;                   ///< messages a client may send at once after a quiet spell
    std::uint32_t malformedBeforeDisconnect = 10;  ///< malformed messages a client may send before it is dropped
    std::uint32_t floodDropsBeforeDisconnect = 400;  ///< dropped for the rate within 10 s
    std::uint32_t lobbyUpdateIntervalMs = 250;     ///< (ms) how often the lobby hears of changed rooms
    std::uint32_t boardRequestsPerTick = 64;       ///< scores and board requests of all clients together
    std::uint64_t seed = 0;                        ///< random room choice and rejoin tokens; 0: seeded from the system
    /// The levels a master may load: build index 1 (the garage) up to this, the last track (2 and up are tracks).
    std::int32_t highestLevel = 4;
    /// The highest score a race can earn, well above the best one seen (about 66,000); a player's score property
    /// or a submitted score outside 0 to this is refused.
    std::int64_t maxScore = 1000000;
};

struct ServerStats {
    std::uint64_t received = 0;        ///< messages taken in
    std::uint64_t relayed = 0;         ///< messages sent on to other players (each receiver counts)
    std::uint64_t malformed = 0;       ///< messages that did not decode, or came out of turn
    std::uint64_t rateLimited = 0;     ///< messages dropped for the sender's rate
    std::uint64_t refused = 0;         ///< well-formed requests the rules refused
    std::uint64_t droppedClients = 0;  ///< clients disconnected for flooding, garbage, a wrong version or silence
    std::array<std::uint64_t, static_cast<std::size_t>(DecodeError::Count)> malformedByKind{};
};

/// A room as the server holds it, for the log and for tests.
struct RoomSummary {
    struct Member {
        std::int32_t actor = 0;
        std::string nickname;
        bool inactive = false;
        std::int8_t number = -1;
        PropertyTable properties;
    };
    std::string name;
    std::uint8_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    std::int32_t masterActor = 0;
    std::int32_t level = -1;
    PropertyTable properties;
    std::vector<Member> members;  ///< by actor number
    std::size_t objectCount = 0;
};

class RoomServer {
public:
    /// Without a leaderboard, scores are answered as not stored and requests as unavailable.
    RoomServer(ServerTransport& transport, RoomDirectory& directory, ServerSettings settings = {},
               SharedBoard* leaderboard = nullptr);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    /// Acts on one event of the transport; nowMs is the server's clock.
    void Handle(const TransportEvent& event, std::uint64_t nowMs);
    /// Ends the places of inactive players whose time ran out and sends the lobby its room changes.
    void Tick(std::uint64_t nowMs);
    /// Tells every client the server closes, drops them and closes every room.
    void Shutdown();

    const ServerStats& Stats() const { return stats; }
    std::size_t ClientCount() const;
    std::size_t RoomCount() const;
    std::optional<RoomSummary> DescribeRoom(const std::string& name) const;

private:
    struct Room;
    struct Client;

    // Peers and their discipline.
    enum class BadValue : std::uint8_t { Level, PlayerScore, SubmittedScore, FinishPoints, Count };

    void Connect(PeerId peer);
    void Disconnected(PeerId peer, std::uint64_t nowMs);
    void Received(Client& client, std::span<const std::uint8_t> bytes, std::uint64_t nowMs);
    /// Decodes one message that passed the rate and hands it to its request.
    void Act(Client& client, std::span<const std::uint8_t> bytes);
    /// Messages a client may send while its name's claim waits; more are dropped as over its rate.
    static constexpr std::size_t kMostHeld = 200;
    bool WithinRate(Client& client, std::uint64_t nowMs);
    void Malformed(Client& client, DecodeError error);
    void Refuse(Client& client, RefusalReason reason, const std::string& message);
    void RefuseVersion(Client& client, std::uint16_t version);
    void Fail(Client& client, Operation operation, FailureCode code, const std::string& message);
    /// Gives up the client's place among the greeted or the half-open ones; it is closing or gone.
    void ReleasePlace(Client& client);
    void DropSilentConnections(std::uint64_t nowMs);
    /// Logs a value out of its range once per kind and client, so a client repeating it cannot flood the log.
    void WarnOnce(Client& client, BadValue kind, const std::string& what);
    /// Why a name cannot be the client's: another key holds it (kNameTaken), or it cannot be claimed now.
    struct NameRefusal {
        FailureCode code = kNameTaken;
        std::string message;
    };
    /// Why the claim's answer keeps the name from the client; nothing when it is the client's or still waits.
    static std::optional<NameRefusal> RefusalOf(PlayerNames::Claim claim, const std::string& name);
    /// Moves a greeting client from the half-open connections' places to the greeted ones'.
    void TakeGreetedPlace(Client& client);
    /// The greeting's name is the client's: it is welcomed.
    void Welcome(Client& client, const std::string& nickname);
    void Rename(Client& client, const std::string& nickname);
    /// A claim of a name the leaderboard's store settled: the greeting or rename that waited for it goes on.
    void NameSettled(std::uint64_t ticket, bool claimed);

    // Requests, one per message kind.
    void On(Client& client, const Hello& message);
    void On(Client& client, const SetNickname& message);
    void On(Client& client, const JoinLobby& message);
    void On(Client& client, const LeaveLobby& message);
    void On(Client& client, const CreateRoom& message);
    void On(Client& client, const JoinRoom& message);
    void On(Client& client, const JoinRandomRoom& message);
    void On(Client& client, const LeaveRoom& message);
    void On(Client& client, const SetPlayerProperties& message);
    void On(Client& client, const SetRoomProperties& message);
    void On(Client& client, const LoadLevel& message);
    void On(Client& client, const Instantiate& message);
    void On(Client& client, const DestroyObject& message);
    void On(Client& client, const RaiseEvent& message);
    void On(Client& client, const SendCarState& message);
    void On(Client& client, const SubmitScore& message);
    void On(Client& client, const RequestLeaderboard& message);
    bool TakeBoardRequest();
    void AnswerWrittenScores();
    void AnswerPages();

    // Rooms.
    /// Creating, joining or in a room: no other room request is taken.
    static bool InOrJoiningRoom(const Client& client);
    void MakeRoom(Client& client, const std::string& name, const CreateRoom& message);
    /// The directory settled the claims of names for rooms being made: each is made, or its creator told.
    void TakeSettledRoomNames();
    void Enter(Client& client, Room& room, bool created);
    void Rejoin(Client& client, Room& room, std::uint64_t token);
    /// Takes the client's actor out of its room, as inactive (its place kept) or for good.
    void Depart(Client& client, bool asInactive);
    void ExpireInactivePlaces(std::uint64_t nowMs);
    void RemoveActor(Room& room, std::int32_t actor);
    void MoveMasterIfGone(Room& room);
    void CloseRoomIfEmpty(Room& room);
    void RemoveObjects(Room& room, std::int32_t owner, bool keepLevel, std::int32_t level);
    void RefreshRoom(Room& room);
    RoomListing ListingOf(const Room& room) const;

    // Sending.
    void Send(PeerId peer, const ServerMessage& message);
    void SendToRoom(const Room& room, const ServerMessage& message, PeerId except = 0);
    void SendLobbyUpdate();
    void SendRoomList(PeerId peer, const std::vector<RoomListing>& listings);

    ServerTransport& transport;
    RoomDirectory& directory;
    SharedBoard* leaderboard;
    PlayerNames names;
    ServerSettings settings;
    ServerStats stats;
    std::mt19937_64 random;
    std::uint64_t now = 0;
    std::uint64_t lastLobbyUpdate = 0;
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    std::uint64_t nextExpiryMs = kNever;  // the earliest time an inactive place runs out
    std::uint64_t unnamedRooms = 0;
    std::unordered_map<PeerId, std::unique_ptr<Client>> clients;
    std::size_t greetedCount = 0;   // clients welcomed and not closing
    std::size_t halfOpenCount = 0;  // connections not yet greeted and not closing
    struct GreetingDeadline {
        std::uint64_t atMs = 0;
        PeerId peer = 0;
    };
    std::deque<GreetingDeadline> greetingDeadlines;  // in the order of connecting, so of their deadlines
    std::map<std::string, std::unique_ptr<Room>, std::less<>> rooms;
    std::map<std::string, RoomListing> lobbyShows;  // what the lobby was last told, by room name
    std::vector<PeerId> targets;  // reused for every relay
    struct QueuedScore {
        PeerId peer = 0;
        std::uint32_t request = 0;
        std::string leaderboard;
        std::string nickname;
        std::int64_t score = 0;
    };
    std::map<std::uint64_t, QueuedScore> queuedScores;  // by the board's ticket, answered once written
    struct WaitingName {
        PeerId peer = 0;
        std::string name;
        bool greeting = false;  // else a rename
    };
    std::map<std::uint64_t, WaitingName> waitingNames;  // claims the store settles, by the board's ticket
    struct WaitingPage {
        PeerId peer = 0;
        std::uint32_t request = 0;
        std::string leaderboard;
    };
    std::map<std::uint64_t, WaitingPage> waitingPages;  // board requests being read, by the board's ticket
    struct WaitingRoom {
        PeerId peer = 0;
        CreateRoom request;
    };
    std::map<std::string, WaitingRoom> waitingRooms;  // rooms whose name the directory is asked for, by name
    std::uint32_t boardRequestsThisTick = 0;
};

}  // namespace multiplayer
