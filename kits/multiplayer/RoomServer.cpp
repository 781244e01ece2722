/*
 * Runs rooms for connected clients: Handle takes transport events, Tick does the timed work, and
 * both set `now`, which the rest reads. A connection has to greet and have its name settled before
 * its requests reach the On overloads, which check them against the room's state, change it and
 * relay the result through SendToRoom. Room names, player names, scores and pages may be settled
 * later, so such requests wait in maps under a ticket or a name until the answer is collected. A
 * refused client stays in `clients`, marked closing, until the transport reports it disconnected.
 */
#include "kits/multiplayer/RoomServer.h"

#include <algorithm>

#include "engine/core/Log.h"

// Sections: 1. state  2. peers: connect, rate, malformed, refuse  3. lobby and matchmaking
//           4. in the room: properties, scene, objects, events, car states  5. room membership  6. sending
//           7. shared leaderboards

namespace multiplayer {
namespace {
constexpr const char* kTag = "rooms";
// The span over which one client's rate drops are added up; WithinRate uses it to tell a short
// burst from a lasting flood.
constexpr std::uint64_t kFloodWindowMs = 10000;
constexpr std::int32_t kGarageLevel = 1;  // the lowest level a room loads: the garage; the tracks follow it
constexpr const char* kDirectoryUnreachable = "the room directory cannot be reached; try again in a few seconds";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
}  // namespace

// --- 1. State ----------------------------------------------------------------------------------------------

struct RoomServer::Room {
    // One player's place, active or kept for a return. An inactive place keeps its number,
    // properties and player number, so Rejoin only has to attach a new connection to it.
    struct Actor {
        std::int32_t number = 0;
        PeerId peer = 0;  // 0 while inactive
        std::string nickname;
        bool inactive = false;
        // Means something only while `inactive` is set; Rejoin leaves the old value behind, so
        // test `inactive` first.
        std::uint64_t expiresAtMs = 0;
        // Drawn in Enter and never 0, since a JoinRoom with token 0 is an ordinary join.
        std::uint64_t rejoinToken = 0;
        // -1 only until Enter hands out a number; an inactive place goes on holding its own.
        std::int8_t playerNumber = -1;
        PropertyTable properties;
    };
    // The creation message is kept as it came, so that Enter and Rejoin can send it again to
    // whoever arrives later.
    struct Object {
        std::int32_t owner = 0;
        Instantiate object;
    };

    std::string name;
    std::uint8_t maxPlayers = kMaxPlayersPerRoom;
    bool open = true;
    bool visible = true;
    std::uint32_t playerTtlMs = 0;
    PropertyTable properties;
    // The scene the master loaded last, -1 before the first load.
    std::int32_t level = -1;
    // Only counts up, so a number is not used twice while the room lives, and adding at the back
    // keeps `actors` in order.
    std::int32_t nextActor = 1;
    // 0 while nobody in the room is active; the next player to enter or rejoin then becomes
    // master.
    std::int32_t master = 0;
    std::vector<Actor> actors;    // by actor number
    std::vector<Object> objects;  // in creation order, as late joiners get them
    // Rebuilt by RefreshRoom. After a change to who is active, call that before sending, or a
    // departed connection would still be among the receivers.
    std::vector<PeerId> peers;    // the active players' connections, for relaying

    // Finds inactive places too. The pointer leads into `actors` and holds only until a place is
    // added or removed.
    Actor* FindActor(std::int32_t number) {
        for (Actor& actor : actors)
            if (actor.number == number) return &actor;
        return nullptr;
    }
    std::size_t ActiveCount() const { return peers.size(); }
    PlayerRecord RecordOf(const Actor& actor) const {
        return {actor.number, actor.nickname, actor.inactive, actor.playerNumber, actor.properties};
    }
    // Inactive places are listed as well, because their numbers are still taken.
    PlayerNumbers Numbers() const {
        PlayerNumbers numbers;
        for (const Actor& actor : actors) numbers.numbers.push_back({actor.number, actor.playerNumber});
        return numbers;
    }
};

// What the server knows of one connection, from Connect until Disconnected erases it. `room` is
// borrowed from `rooms`, so it has to be cleared before that room goes. A client that is not
// closing is counted in exactly one of halfOpenCount and greetedCount.
struct RoomServer::Client {
    PeerId peer = 0;
    bool welcomed = false;
    bool greetedPlace = false;  // holds one of the greeted clients' places: welcomed, or its greeting's name waits
    bool closing = false;  // refused or shut down: what it still sends is ignored
    std::string nickname;
    // Kept after the greeting because a rename claims the new name with the same key.
    KeyDigest key{};  // the digest of the greeting's key, which holds the nickname
    bool inLobby = false;
    Room* room = nullptr;
    std::int32_t actor = 0;
    bool claimingName = false;  // the greeting or a rename waits for the store to settle the name
    std::deque<std::vector<std::uint8_t>> held;  // what came in meanwhile, acted on once the name is settled
    bool creatingRoom = false;  // a room it creates waits for the directory to settle the name
    // Messages the client may send right now; WithinRate refills it with time, up to messageBurst.
    double tokens = 0.0;
    std::uint64_t refilledAtMs = 0;
    // Undecodable messages and messages out of turn count together, over the connection's whole
    // life.
    std::uint32_t malformed = 0;
    std::uint32_t floodDrops = 0;  // messages dropped for the rate since floodWindowStartMs
    std::uint64_t floodWindowStartMs = 0;
    std::uint8_t warnedOf = 0;  // the BadValue kinds already logged, one bit each
};

// `leaderboard` may be null: scores and pages are then answered as failed. A seed of 0 asks the
// system for a random one; another value makes the draws from `random` repeatable.
RoomServer::RoomServer(ServerTransport& transport, RoomDirectory& directory, ServerSettings settings,
                       SharedBoard* leaderboard)
    : transport(transport), directory(directory), leaderboard(leaderboard), names(leaderboard), settings(settings),
      random(settings.seed != 0 ? settings.seed : std::random_device{}()) {}

// Defined here because Room and Client are complete types only in this file, and destroying the
// owning pointers to them needs that.
RoomServer::~RoomServer() = default;

// Counts connections that have not greeted and refused ones too, until their disconnect is
// reported.
std::size_t RoomServer::ClientCount() const { return clients.size(); }
std::size_t RoomServer::RoomCount() const { return rooms.size(); }

// Returns a copy, so the caller holds nothing that would go when the room closes. Members include
// the inactive ones; of the objects only the count is given.
std::optional<RoomSummary> RoomServer::DescribeRoom(const std::string& name) const {
    const auto it = rooms.find(name);
    if (it == rooms.end()) return std::nullopt;
    const Room& room = *it->second;
    RoomSummary summary{room.name, room.maxPlayers, room.open, room.visible, room.master, room.level,
                        room.properties, {}, room.objects.size()};
    for (const Room::Actor& actor : room.actors)
        summary.members.push_back({actor.number, actor.nickname, actor.inactive, actor.playerNumber, actor.properties});
    return summary;
}

// `now` is set first because Connect and Depart take the time from it. Data from an unknown or
// closing peer is dropped before it costs a token or counts as received.
void RoomServer::Handle(const TransportEvent& event, std::uint64_t nowMs) {
    now = nowMs;
    switch (event.kind) {
        case TransportEvent::Kind::Connected: Connect(event.peer); break;
        case TransportEvent::Kind::Disconnected: Disconnected(event.peer, nowMs); break;
        case TransportEvent::Kind::Received: {
            const auto it = clients.find(event.peer);
            if (it != clients.end() && !it->second->closing) Received(*it->second, event.data, nowMs);
            break;
        }
        case TransportEvent::Kind::None: break;
    }
}

// The order matters. The board's budget is reset before AnswerWrittenScores, because a settled
// name releases held messages and those may draw on it. Room names are settled and expired places
// ended before the lobby update, so an update due in this tick already tells of rooms made or
// closed in it.
void RoomServer::Tick(std::uint64_t nowMs) {
    now = nowMs;
    DropSilentConnections(nowMs);
    boardRequestsThisTick = 0;
    AnswerWrittenScores();
    AnswerPages();
    TakeSettledRoomNames();
    // nextExpiryMs is the earliest end of an inactive place, so other ticks skip the walk over all
    // rooms. After a rejoin it may be too early, which costs one walk that finds nothing.
    if (nowMs >= nextExpiryMs) ExpireInactivePlaces(nowMs);
    if (nowMs >= lastLobbyUpdate + settings.lobbyUpdateIntervalMs) {
        lastLobbyUpdate = nowMs;
        SendLobbyUpdate();
    }
}

void RoomServer::ExpireInactivePlaces(std::uint64_t nowMs) {
    // Inactive places whose time ran out end for good; a room left with nobody closes.
    std::vector<Room*> expiring;
    // Rooms are collected first and expired below, since CloseRoomIfEmpty erases from `rooms` and
    // would break a loop running over it. The actor numbers are collected for the same reason, as
    // RemoveActor erases from `actors`.
    for (auto& [name, room] : rooms)
        for (const Room::Actor& actor : room->actors)
            if (actor.inactive && actor.expiresAtMs <= nowMs) {
                // One entry per room, however many of its places expire: a second pointer would
                // dangle once the room had closed.
                expiring.push_back(room.get());
                break;
            }
    for (Room* room : expiring) {
        std::vector<std::int32_t> gone;
        for (const Room::Actor& actor : room->actors)
            if (actor.inactive && actor.expiresAtMs <= nowMs) gone.push_back(actor.number);
        for (const std::int32_t actor : gone) RemoveActor(*room, actor);
        CloseRoomIfEmpty(*room);
    }
    // Worked out afresh from the places left. With ends at 4000 and 9000 and nowMs at 5000, the
    // first place is gone and 9000 remains; with no inactive place left it stays kNever.
    nextExpiryMs = kNever;
    for (const auto& [name, room] : rooms)
        for (const Room::Actor& actor : room->actors)
            if (actor.inactive) nextExpiryMs = std::min(nextExpiryMs, actor.expiresAtMs);
}

void RoomServer::Shutdown() {
    // Every score taken is answered before the farewells.
    if (leaderboard) leaderboard->WaitForWrites();
    AnswerWrittenScores();
    for (auto& [peer, client] : clients) {
        // A closing client has had its farewell and given its place back already.
        if (client->closing) continue;
        Send(peer, Refused{RefusalReason::ServerClosing, "the room server is shutting down"});
        ReleasePlace(*client);
        client->closing = true;
        // Cleared without Depart: the rooms all end below, and the Disconnected that follows must
        // not use a pointer to a destroyed one.
        client->room = nullptr;
        transport.Disconnect(peer);
    }
    for (auto& [name, room] : rooms) directory.Withdraw(name);
    if (!rooms.empty()) engine::Log::Info(kTag, "closed " + std::to_string(rooms.size()) + " rooms");
    rooms.clear();
    transport.Flush();
}

// --- 2. Peers: connect, rate, malformed, refuse -----------------------------------------------------------

void RoomServer::Connect(PeerId peer) {
    auto client = std::make_unique<Client>();
    client->peer = peer;
    // The bucket starts full, so a client may open with a whole burst.
    client->tokens = settings.messageBurst;
    client->refilledAtMs = now;
    Client& added = *client;
    clients[peer] = std::move(client);
    // Counted before it takes a place, so the one refused never held one.
    if (halfOpenCount >= settings.maxHalfOpen) {
        // Set directly, not through Refuse: ReleasePlace would take from halfOpenCount a place
        // that was never added.
        added.closing = true;
        ++stats.droppedClients;
        Send(peer, Refused{RefusalReason::ServerFull, "the room server is busy; try again in a few seconds"});
        transport.Disconnect(peer);
        return;
    }
    ++halfOpenCount;
    greetingDeadlines.push_back({now + settings.greetingTimeoutMs, peer});
}

// Gives the place back to the count it was taken from. Call it before setting `closing`, since it
// does nothing for a closing client; that check also keeps Disconnected from giving the place back
// a second time after Refuse.
void RoomServer::ReleasePlace(Client& client) {
    if (client.closing) return;
    if (client.greetedPlace) --greetedCount;
    else --halfOpenCount;
}

void RoomServer::DropSilentConnections(std::uint64_t nowMs) {
    // Every connection waits the same time, so the deadlines come in order; ids are never reused.
    while (!greetingDeadlines.empty() && greetingDeadlines.front().atMs <= nowMs) {
        const auto it = clients.find(greetingDeadlines.front().peer);
        // Removed before the checks, because a connection has one deadline and, whatever they
        // find, it is dealt with.
        greetingDeadlines.pop_front();
        if (it == clients.end() || it->second->welcomed || it->second->closing) continue;
        // This client greeted, but the store has not settled its name yet, so it is told to try
        // again instead of being blamed for silence.
        if (it->second->claimingName)
            Refuse(*it->second, RefusalReason::ServerFull, "the room server is busy; try again in a few seconds");
        else
            Refuse(*it->second, RefusalReason::ProtocolMismatch,
                   "no greeting within " + std::to_string(settings.greetingTimeoutMs) + " ms");
    }
}

// Each kind owns one bit of `warnedOf`: kind 2 gives 1 << 2 = 4, and once that bit is set the kind
// is no longer logged for this client. The mask has eight bits, so BadValue values must stay
// within 0 to 7.
void RoomServer::WarnOnce(Client& client, BadValue kind, const std::string& what) {
    const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
    if ((client.warnedOf & bit) != 0) return;
    client.warnedOf |= bit;
    engine::Log::Warning(kTag, "client " + std::to_string(client.peer) + " sent " + what +
                                   "; refused, and so are any more like it without a word in the log");
}

// A client that Refuse has handled is out of its room and has given its place back, so only its
// entry is left to erase. The erase comes last because `client` refers into that entry.
void RoomServer::Disconnected(PeerId peer, std::uint64_t) {
    const auto it = clients.find(peer);
    if (it == clients.end()) return;
    Client& client = *it->second;
    ReleasePlace(client);
    // A lost connection keeps the player's place for the room's time to live, so it can come back.
    if (client.room) Depart(client, /*asInactive=*/true);
    if (client.welcomed && !client.closing) engine::Log::Info(kTag, "client " + std::to_string(peer) + " left");
    clients.erase(it);
}

// A message pays its token before it is decoded, so the rate also bounds the work spent on
// malformed and held ones.
void RoomServer::Received(Client& client, std::span<const std::uint8_t> bytes, std::uint64_t nowMs) {
    ++stats.received;
    if (!WithinRate(client, nowMs)) return;
    // A score or a request after a rename is the renamed player's: nothing overtakes the name's claim.
    if (client.claimingName) {
        // Held messages have paid their token already. Past kMostHeld further ones are dropped and
        // counted as rate limited, so a slow store cannot make the queue grow without end.
        if (client.held.size() < kMostHeld) client.held.emplace_back(bytes.begin(), bytes.end());
        else ++stats.rateLimited;
        return;
    }
    Act(client, bytes);
}

// Decodes one message and hands it to the On overload for its type. NameSettled calls it directly
// for held messages, which must not pay a second token.
void RoomServer::Act(Client& client, std::span<const std::uint8_t> bytes) {
    // The version is read ahead of the full decoding, because a greeting of another protocol
    // version may not decode here and would then be reported as malformed instead of as a
    // mismatch.
    if (!client.welcomed)
        if (const auto greeting = PeekGreeting(bytes); greeting && greeting->magic == kProtocolMagic &&
                                                       greeting->version != kProtocolVersion)
            return RefuseVersion(client, greeting->version);
    Decoded<ClientMessage> decoded = DecodeClientMessage(bytes);
    if (!decoded.message) return Malformed(client, decoded.error);
    // Nothing but the greeting counts before the greeting, and the greeting only once.
    if (client.welcomed == std::holds_alternative<Hello>(*decoded.message)) {
        ++stats.malformed;
        if (++client.malformed >= settings.malformedBeforeDisconnect)
            Refuse(client, RefusalReason::TooManyMalformed, "too many messages out of turn");
        return;
    }
    std::visit([&](const auto& message) { On(client, message); }, *decoded.message);
}

// A token bucket. At 20 messages per second and a burst of 40, a client with 0.5 tokens that sends
// again after 100 ms has 0.5 + 0.1 * 20 = 2.5, pays one and keeps 1.5. False means the message
// must not be acted on; the client may have been refused as well.
bool RoomServer::WithinRate(Client& client, std::uint64_t nowMs) {
    // The inner min makes the elapsed time 0 when nowMs lies behind the last refill; the unsigned
    // difference would otherwise wrap and fill the bucket.
    const double seconds = static_cast<double>(nowMs - std::min(nowMs, client.refilledAtMs)) / 1000.0;
    client.tokens = std::min(settings.messageBurst, client.tokens + seconds * settings.messagesPerSecond);
    client.refilledAtMs = nowMs;
    if (client.tokens >= 1.0) {
        client.tokens -= 1.0;
        return true;
    }
    ++stats.rateLimited;
    // Only a flood that goes on is dropped: the count starts afresh every kFloodWindowMs.
    if (nowMs >= client.floodWindowStartMs + kFloodWindowMs) {
        client.floodWindowStartMs = nowMs;
        client.floodDrops = 0;
    }
    // A client whose drops stay below the limit in each window loses only the excess messages and
    // keeps its connection.
    if (++client.floodDrops >= settings.floodDropsBeforeDisconnect)
        Refuse(client, RefusalReason::Flooding, "too many messages per second");
    return false;
}

void RoomServer::Malformed(Client& client, DecodeError error) {
    ++stats.malformed;
    ++stats.malformedByKind[static_cast<std::size_t>(error)];
    // Logged only while the count is still 0, so a stream of bad messages fills the counters and
    // not the log.
    if (client.malformed++ == 0)
        engine::Log::Warning(kTag, "client " + std::to_string(client.peer) + " sent a malformed message (" +
                                       DecodeErrorName(error) + ")");
    if (client.malformed >= settings.malformedBeforeDisconnect)
        Refuse(client, RefusalReason::TooManyMalformed, "too many malformed messages");
}

// Ends the connection for good. Depart runs first, while `client.room` is still set, and keeps no
// place for a return. ReleasePlace must come before `closing`. The entry in `clients` stays until
// Disconnected, which lets NameSettled test `closing` after Act has refused the client.
void RoomServer::Refuse(Client& client, RefusalReason reason, const std::string& message) {
    ++stats.droppedClients;
    engine::Log::Warning(kTag, "client " + std::to_string(client.peer) + " dropped: " + message);
    if (client.room) Depart(client, /*asInactive=*/false);
    if (client.inLobby) client.inLobby = false;
    Send(client.peer, Refused{reason, message});
    ReleasePlace(client);
    client.closing = true;
    transport.Disconnect(client.peer);
}

void RoomServer::RefuseVersion(Client& client, std::uint16_t version) {
    Refuse(client, RefusalReason::ProtocolMismatch,
           "this server speaks room protocol " + std::to_string(kProtocolVersion) + ", the game speaks " +
               std::to_string(version) + "; update the game or the server");
}

// Only the request fails: unlike after Refuse, the client stays connected and keeps its room.
void RoomServer::Fail(Client& client, Operation operation, FailureCode code, const std::string& message) {
    ++stats.refused;
    Send(client.peer, OperationFailed{operation, code, message});
}

// Ends in Welcome or Refuse at once when the claim is answered at once; otherwise NameSettled
// finishes the greeting under the claim's ticket.
void RoomServer::On(Client& client, const Hello& message) {
    if (client.claimingName) return;  // the first greeting is being answered
    if (message.magic != kProtocolMagic)
        return Refuse(client, RefusalReason::ProtocolMismatch, "not a Countersteer room client");
    if (message.version != kProtocolVersion) return RefuseVersion(client, message.version);
    // Tested before the claim, so no name is claimed for a client the server cannot take.
    if (greetedCount >= settings.maxClients) return Refuse(client, RefusalReason::ServerFull, "the room server is full");
    client.key = DigestOf(message.playerKey);
    const PlayerNames::Answer answer = names.ClaimFor(message.nickname, client.key);
    if (answer.claim == PlayerNames::Claim::Waiting) {
        // It greeted as it should: while the store settles its name it holds a greeted client's place, not one of
        // the few kept for connections that have not greeted.
        TakeGreetedPlace(client);
        client.claimingName = true;
        waitingNames[answer.ticket] = {client.peer, message.nickname, /*greeting=*/true};
        return;
    }
    // RefusalOf gives the failure code of a request; a greeting is refused with a RefusalReason,
    // so the code is translated here.
    if (const auto refusal = RefusalOf(answer.claim, message.nickname))
        return Refuse(client, refusal->code == kNameTaken ? RefusalReason::NameTaken : RefusalReason::ServerFull,
                      refusal->message);
    Welcome(client, message.nickname);
}

// Moves the client from one count to the other, so it may run only once for each. Welcome tests
// `greetedPlace` first because a greeting that had to wait has moved already.
void RoomServer::TakeGreetedPlace(Client& client) {
    --halfOpenCount;
    ++greetedCount;
    client.greetedPlace = true;
}

void RoomServer::Welcome(Client& client, const std::string& nickname) {
    client.claimingName = false;
    if (!client.greetedPlace) TakeGreetedPlace(client);
    client.welcomed = true;
    client.nickname = nickname;
    // Qualified because the member function Welcome hides the message type of the same name.
    Send(client.peer, multiplayer::Welcome{});
    // The key stays out of the log: it is the player's secret.
    engine::Log::Info(kTag, "client " + std::to_string(client.peer) + " connected as " + Quoted(client.nickname));
}

// Gives nothing for Waiting either: that is not a refusal yet, and callers handle it before they
// ask.
std::optional<RoomServer::NameRefusal> RoomServer::RefusalOf(PlayerNames::Claim claim, const std::string& name) {
    switch (claim) {
        case PlayerNames::Claim::Held:
        case PlayerNames::Claim::Waiting: return std::nullopt;
        case PlayerNames::Claim::Taken:
            return NameRefusal{kNameTaken, "the name " + Quoted(name) + " belongs to another player"};
        case PlayerNames::Claim::Busy: break;
    }
    return NameRefusal{kServerFull, "the room server is busy; try again in a few seconds"};
}

// The old name stays in use while the claim waits, and for good if it fails.
void RoomServer::On(Client& client, const SetNickname& message) {
    const PlayerNames::Answer answer = names.ClaimFor(message.nickname, client.key);
    if (answer.claim == PlayerNames::Claim::Waiting) {
        client.claimingName = true;
        waitingNames[answer.ticket] = {client.peer, message.nickname, /*greeting=*/false};
        return;
    }
    if (const auto refusal = RefusalOf(answer.claim, message.nickname))
        return Fail(client, Operation::SetNickname, refusal->code, refusal->message);
    Rename(client, message.nickname);
}

void RoomServer::Rename(Client& client, const std::string& nickname) {
    client.nickname = nickname;
    if (!client.room) return;
    if (Room::Actor* actor = client.room->FindActor(client.actor)) actor->nickname = nickname;
    // Sent to the renamed player as well, who learns this way that the rename took effect. Outside
    // a room nothing is sent.
    SendToRoom(*client.room, NicknameChanged{client.actor, nickname});
}

// Finishes the greeting or rename that waited under this ticket. The outcome is applied before the
// held messages run, so they act under the settled name. A client gone or refused meanwhile gets
// nothing.
void RoomServer::NameSettled(std::uint64_t ticket, bool claimed) {
    const auto it = waitingNames.find(ticket);
    if (it == waitingNames.end()) return;
    const WaitingName waiting = std::move(it->second);
    waitingNames.erase(it);
    const auto found = clients.find(waiting.peer);
    if (found == clients.end() || found->second->closing) return;
    Client& client = *found->second;
    client.claimingName = false;
    const std::string taken = "the name " + Quoted(waiting.name) + " belongs to another player";
    if (waiting.greeting && claimed) Welcome(client, waiting.name);
    else if (waiting.greeting) Refuse(client, RefusalReason::NameTaken, taken);
    else if (claimed) Rename(client, waiting.name);
    else Fail(client, Operation::SetNickname, kNameTaken, taken);
    // What waited is acted on in order, until one of it is a rename that waits in turn.
    while (!client.closing && !client.claimingName && !client.held.empty()) {
        // Taken off the queue before Act, which may refuse the client or start another rename; the
        // loop tests for both before the next message.
        const std::vector<std::uint8_t> bytes = std::move(client.held.front());
        client.held.pop_front();
        Act(client, bytes);
    }
}

// --- 3. Lobby and matchmaking ------------------------------------------------------------------------------

void RoomServer::On(Client& client, const JoinLobby&) {
    if (client.room) return Fail(client, Operation::Other, kWrongState, "cannot join the lobby from inside a room");
    client.inLobby = true;
    Send(client.peer, LobbyJoined{});
    std::vector<RoomListing> shown;
    // The newcomer needs the whole list here, because SendLobbyUpdate sends only what changed.
    for (const RoomListing& listing : directory.Listings())
        if (listing.visible) shown.push_back(listing);
    SendRoomList(client.peer, shown);
}

void RoomServer::On(Client& client, const LeaveLobby&) {
    if (!client.inLobby) return;
    client.inLobby = false;
    Send(client.peer, LobbyLeft{});
}

// A client whose room name is still being settled counts as in a room; otherwise it could join a
// second one before MakeRoom puts it into the first.
bool RoomServer::InOrJoiningRoom(const Client& client) { return client.room || client.creatingRoom; }

void RoomServer::On(Client& client, const CreateRoom& message) {
    if (InOrJoiningRoom(client)) return Fail(client, Operation::CreateRoom, kWrongState, "already in a room");
    if (message.maxPlayers < kMinPlayersPerRoom || message.maxPlayers > kMaxPlayersPerRoom)
        return Fail(client, Operation::CreateRoom, kInvalidRequest, "a room holds 2 to 8 players");
    if (message.properties.size() > Limits::kPropertiesPerTable || HasProperty(message.properties, kScoreKey))
        return Fail(client, Operation::CreateRoom, kInvalidRequest, "invalid room properties");
    // Names still waiting count too, or several pending creations could together pass the limit:
    // with maxRooms at 10, nine rooms and one waiting name already refuse the next.
    if (rooms.size() + waitingRooms.size() >= settings.maxRooms)
        return Fail(client, Operation::CreateRoom, kServerFull, "no room for another room");
    std::string name = message.name;
    if (name.empty()) {
        // The counter only goes up, and names the directory knows are skipped: at 3, with "Room 4"
        // in use, the new room becomes "Room 5".
        do name = "Room " + std::to_string(++unnamedRooms);
        while (directory.Find(name));
    }
    // The name is claimed before the room exists, because the directory also holds rooms of other
    // servers. Only Waiting leaves the request open; the other cases answer it now.
    switch (directory.ClaimName(name)) {
        case RoomDirectory::Claim::Claimed: return MakeRoom(client, name, message);
        case RoomDirectory::Claim::Taken:
            return Fail(client, Operation::CreateRoom, kRoomNameTaken, "a room named " + Quoted(name) + " exists");
        case RoomDirectory::Claim::Waiting:
            client.creatingRoom = true;
            // The whole request is kept, since MakeRoom needs its settings once the name is
            // settled.
            waitingRooms[name] = {client.peer, message};
            return;
        case RoomDirectory::Claim::Unavailable: return Fail(client, Operation::CreateRoom, kServerFull, kDirectoryUnreachable);
    }
}

void RoomServer::TakeSettledRoomNames() {
    for (const RoomDirectory::SettledClaim& settled : directory.TakeSettledClaims()) {
        const auto it = waitingRooms.find(settled.name);
        if (it == waitingRooms.end()) {
            // No creation waits for this name, so a granted claim is given back instead of
            // blocking the name.
            if (settled.claimed) directory.Withdraw(settled.name);
            continue;
        }
        const WaitingRoom waiting = std::move(it->second);
        waitingRooms.erase(it);
        const auto found = clients.find(waiting.peer);
        // A creator gone meanwhile leaves the name to others.
        if (found == clients.end() || found->second->closing) {
            if (settled.claimed) directory.Withdraw(settled.name);
            continue;
        }
        Client& client = *found->second;
        client.creatingRoom = false;
        // A failed claim has two meanings: with the directory unreachable, a later try may
        // succeed; with it reachable, the name is taken.
        if (!settled.claimed && !settled.reachable) {
            Fail(client, Operation::CreateRoom, kServerFull, kDirectoryUnreachable);
            continue;
        }
        if (!settled.claimed) {
            Fail(client, Operation::CreateRoom, kRoomNameTaken, "a room named " + Quoted(settled.name) + " exists");
            continue;
        }
        MakeRoom(client, settled.name, waiting.request);
    }
}

// The name must have been claimed and must not be in `rooms` yet: emplace adds nothing under an
// existing key, and `made` would then refer to a destroyed room.
void RoomServer::MakeRoom(Client& client, const std::string& name, const CreateRoom& message) {
    auto room = std::make_unique<Room>();
    room->name = name;
    room->maxPlayers = message.maxPlayers;
    room->open = message.open;
    room->visible = message.visible;
    // The wish is capped: 600000 ms asked under a cap of 300000 gives 300000. 0 stays 0, and
    // Depart then keeps no places in this room.
    room->playerTtlMs = std::min(message.playerTtlMs, settings.maxPlayerTtlMs);
    room->properties = message.properties;
    Room& made = *room;
    rooms.emplace(name, std::move(room));
    engine::Log::Info(kTag, "room " + Quoted(name) + " created by client " + std::to_string(client.peer));
    Enter(client, made, /*created=*/true);
}

void RoomServer::On(Client& client, const JoinRoom& message) {
    if (InOrJoiningRoom(client)) return Fail(client, Operation::JoinRoom, kWrongState, "already in a room");
    const auto it = rooms.find(message.name);
    if (it == rooms.end()) {
        // A room another server of the directory hosts: the client goes there and asks again.
        if (const std::optional<ServerAddress> server = directory.ServerOf(message.name))
            return Send(client.peer, Redirected{message.name, server->host, server->port});
        return Fail(client, Operation::JoinRoom, kRoomNotFound, "no room named " + Quoted(message.name));
    }
    Room& room = *it->second;
    // Comes before the closed and full checks: a returning player's place is still in `actors`, so
    // it needs neither an open room nor a free seat.
    if (message.rejoinToken != 0) return Rejoin(client, room, message.rejoinToken);
    if (!room.open) return Fail(client, Operation::JoinRoom, kRoomClosed, "the room is closed");
    // `actors` includes the inactive places, so a seat kept for a lost player is not given away.
    if (room.actors.size() >= room.maxPlayers) return Fail(client, Operation::JoinRoom, kRoomFull, "the room is full");
    Enter(client, room, /*created=*/false);
}

void RoomServer::On(Client& client, const JoinRandomRoom&) {
    if (InOrJoiningRoom(client)) return Fail(client, Operation::JoinRandomRoom, kWrongState, "already in a room");
    std::vector<Room*> joinable;
    // Looks only at rooms hosted here, not at those the directory lists for other servers.
    for (auto& [name, room] : rooms)
        if (room->open && room->visible && room->actors.size() < room->maxPlayers) joinable.push_back(room.get());
    if (joinable.empty()) return Fail(client, Operation::JoinRandomRoom, kNoOpenRoom, "no open room");
    // The distribution includes both bounds, hence size() - 1. The empty case has to return above,
    // as 0 - 1 would wrap to a huge index.
    Enter(client, *joinable[std::uniform_int_distribution<std::size_t>(0, joinable.size() - 1)(random)], false);
}

void RoomServer::On(Client& client, const LeaveRoom& message) {
    if (!client.room) return Fail(client, Operation::LeaveRoom, kWrongState, "not in a room");
    // A wish to stay as inactive counts only if the room's time to live is above 0; Depart decides
    // that.
    Depart(client, message.becomeInactive);
    Send(client.peer, RoomLeft{});
}

// --- 4. In the room ----------------------------------------------------------------------------------------

void RoomServer::On(Client& client, const SetPlayerProperties& message) {
    if (!client.room) return Fail(client, Operation::SetProperties, kWrongState, "not in a room");
    // The actor in the message is only what the sender claims; it may change its own properties only.
    if (message.actor != client.actor)
        return Fail(client, Operation::SetProperties, kNotAllowed, "a player may change only its own properties");
    if (const auto score = message.changes.find(kScoreKey);
        score != message.changes.end()) {
        // Settles the type before the std::get below, which would throw on another one.
        if (!std::holds_alternative<std::int32_t>(score->second))
            return Fail(client, Operation::SetProperties, kInvalidRequest, "the score is a whole number");
        if (const std::int32_t value = std::get<std::int32_t>(score->second); value < 0 || value > settings.maxScore) {
            WarnOnce(client, BadValue::PlayerScore, "a score property of " + std::to_string(value));
            return Fail(client, Operation::SetProperties, kInvalidRequest,
                        "a score is 0 to " + std::to_string(settings.maxScore));
        }
    }
    // Used without a null test: an active client's place stays in `actors`, because Depart clears
    // `client.room` before the place can be removed.
    Room::Actor* actor = client.room->FindActor(client.actor);
    // The changes go into a copy, so a table that outgrows a limit is refused as a whole and the
    // stored one stays as it was.
    PropertyTable changed = actor->properties;
    ApplyChanges(changed, message.changes);
    if (changed.size() > Limits::kPropertiesPerTable || EncodedSize(changed) > Limits::kTableBytes)
        return Fail(client, Operation::SetProperties, kInvalidRequest, "too many player properties");
    actor->properties = std::move(changed);
    SendToRoom(*client.room, PlayerPropertiesChanged{client.actor, message.changes});
}

void RoomServer::On(Client& client, const SetRoomProperties& message) {
    if (!client.room) return Fail(client, Operation::SetProperties, kWrongState, "not in a room");
    Room& room = *client.room;
    if (room.master != client.actor) return Fail(client, Operation::SetProperties, kNotAllowed, "only the master changes the room");
    PropertyTable changed = room.properties;
    ApplyChanges(changed, message.changes);
    if (changed.size() > Limits::kPropertiesPerTable || EncodedSize(changed) > Limits::kTableBytes)
        return Fail(client, Operation::SetProperties, kInvalidRequest, "too many room properties");
    room.properties = std::move(changed);
    // A flag that was not given keeps its value. Both are set only after the size check, so a
    // refused request changes nothing.
    if (message.open) room.open = *message.open;
    if (message.visible) room.visible = *message.visible;
    SendToRoom(room, RoomPropertiesChanged{message.open, message.visible, message.changes});
    // The listing in the directory shows `open` and `visible`, so it has to be published again.
    RefreshRoom(room);
}

void RoomServer::On(Client& client, const LoadLevel& message) {
    if (!client.room) return Fail(client, Operation::LoadLevel, kWrongState, "not in a room");
    Room& room = *client.room;
    if (room.master != client.actor) return Fail(client, Operation::LoadLevel, kNotAllowed, "only the master loads levels");
    if (message.buildIndex < kGarageLevel || message.buildIndex > settings.highestLevel) {
        WarnOnce(client, BadValue::Level, "a load of level " + std::to_string(message.buildIndex));
        return Fail(client, Operation::LoadLevel, kInvalidRequest, "no such level");
    }
    room.level = message.buildIndex;
    // Objects of the scene being left go with it; late joiners must not get them.
    RemoveObjects(room, 0, /*keepLevel=*/true, room.level);
    // The master asked for the load and is left out here, while the removals above went to it as
    // well.
    SendToRoom(room, LevelLoaded{room.level}, client.peer);
}

void RoomServer::On(Client& client, const Instantiate& message) {
    if (!client.room) return Fail(client, Operation::Instantiate, kWrongState, "not in a room");
    Room& room = *client.room;
    // Two tests: the id must belong to the sender, and it must not be a multiple of
    // kViewIdsPerActor. Were that 1000, 2000 would be refused whoever sent it, and 2001 would pass
    // only from the actor OwnerOfView names.
    if (OwnerOfView(message.viewId) != client.actor || message.viewId % kViewIdsPerActor == 0)
        return Fail(client, Operation::Instantiate, kNotAllowed, "a player creates objects only under its own ids");
    if (message.path.empty()) return Fail(client, Operation::Instantiate, kInvalidRequest, "no resources path");
    std::size_t owned = 0;
    // One pass does two jobs: it finds a duplicate id, which would leave DestroyObject unable to
    // tell the two objects apart, and it counts the sender's objects for the limit below.
    for (const Room::Object& object : room.objects) {
        if (object.object.viewId == message.viewId)
            return Fail(client, Operation::Instantiate, kInvalidRequest, "the object id is taken");
        owned += object.owner == client.actor ? 1 : 0;
    }
    if (owned >= Limits::kObjectsPerActor) return Fail(client, Operation::Instantiate, kInvalidRequest, "too many objects");
    // Stored as well as relayed, so players who enter later get it from Enter.
    room.objects.push_back({client.actor, message});
    SendToRoom(room, ObjectInstantiated{client.actor, message}, client.peer);
}

void RoomServer::On(Client& client, const DestroyObject& message) {
    if (!client.room) return Fail(client, Operation::Instantiate, kWrongState, "not in a room");
    Room& room = *client.room;
    const auto it = std::find_if(room.objects.begin(), room.objects.end(),
                                 [&](const Room::Object& o) { return o.object.viewId == message.viewId; });
    // An unknown id and another player's object get the same answer.
    if (it == room.objects.end() || it->owner != client.actor)
        return Fail(client, Operation::Instantiate, kNotAllowed, "a player removes only its own objects");
    room.objects.erase(it);
    SendToRoom(room, ObjectDestroyed{message.viewId}, client.peer);
}

void RoomServer::On(Client& client, const RaiseEvent& message) {
    if (!client.room) return Fail(client, Operation::Other, kWrongState, "not in a room");
    // A finish's points are a score like the player's own: the others would show and rank them.
    if (message.code == kFinishEventCode) {
        const std::int32_t points = PropertyInt(message.content, kFinishPointsKey);
        if (points < 0 || points > settings.maxScore) {
            WarnOnce(client, BadValue::FinishPoints, "a finish of " + std::to_string(points) + " points");
            return Fail(client, Operation::Other, kInvalidRequest,
                        "a finish's points are 0 to " + std::to_string(settings.maxScore));
        }
    }
    // Events are passed on and not stored, so players who enter later do not get them.
    SendToRoom(*client.room, EventRaised{client.actor, message}, client.peer);
}

void RoomServer::On(Client& client, const SendCarState& message) {
    // Unreliable and frequent: a state that breaks the rules is dropped without an answer.
    if (!client.room) return;
    Room& room = *client.room;
    // Ownership comes from the room's object list: a state for a car that was not accepted, or
    // that has been removed, counts as refused.
    const bool owned = std::any_of(room.objects.begin(), room.objects.end(), [&](const Room::Object& o) {
        return o.object.viewId == message.state.viewId && o.owner == client.actor;
    });
    if (!owned) {
        ++stats.refused;
        return;
    }
    SendToRoom(room, CarStateRelayed{client.actor, message.state}, client.peer);
}

// --- 5. Room membership ------------------------------------------------------------------------------------

void RoomServer::Enter(Client& client, Room& room, bool created) {
    // Callers have made sure that the client is in no room and that a seat is free; neither is
    // tested again here.
    Room::Actor actor;
    actor.number = room.nextActor++;
    actor.peer = client.peer;
    actor.nickname = client.nickname;
    do actor.rejoinToken = random();
    while (actor.rejoinToken == 0);
    // The lowest number 0..7 that nobody in the room holds.
    for (std::int8_t number = 0; number < kMaxPlayersPerRoom; ++number) {
        // With 0, 1 and 3 held, the newcomer gets 2. Inactive places hold their numbers too, and
        // since the room has fewer places than kMaxPlayersPerRoom at this point, a free one is
        // found.
        if (std::none_of(room.actors.begin(), room.actors.end(), [&](const Room::Actor& a) { return a.playerNumber == number; })) {
            actor.playerNumber = number;
            break;
        }
    }
    room.actors.push_back(actor);
    client.room = &room;
    client.actor = actor.number;
    client.inLobby = false;
    // Has to be settled before RoomJoined is built, which names the master. It is 0 in a new room
    // and in one that has only inactive places.
    if (room.master == 0) room.master = actor.number;
    RefreshRoom(room);

    RoomJoined joined{created, room.name, room.maxPlayers, room.open, room.visible, room.playerTtlMs, actor.number,
                      room.master, room.level, actor.rejoinToken, room.properties, {}};
    for (const Room::Actor& member : room.actors) joined.players.push_back(room.RecordOf(member));
    // The newcomer gets the room before its objects, so each object's owner is already known from
    // the player list. The others hear of the newcomer after that.
    Send(client.peer, joined);
    for (const Room::Object& object : room.objects) Send(client.peer, ObjectInstantiated{object.owner, object.object});
    SendToRoom(room, PlayerEntered{room.RecordOf(actor)}, client.peer);
    SendToRoom(room, room.Numbers());
}

void RoomServer::Rejoin(Client& client, Room& room, std::uint64_t token) {
    Room::Actor* actor = nullptr;
    // Only an inactive place matches: until the old connection is reported lost, the player's
    // place is still active and the request fails.
    for (Room::Actor& member : room.actors)
        if (member.inactive && member.rejoinToken == token) actor = &member;
    if (!actor) return Fail(client, Operation::JoinRoom, kNotAllowed, "no inactive place of this player in the room");
    actor->inactive = false;
    actor->peer = client.peer;
    // The new connection may have greeted under another name than the one the place was left with.
    actor->nickname = client.nickname;
    client.room = &room;
    client.actor = actor->number;
    client.inLobby = false;
    // Needs `inactive` and `peer` set above, as it gathers the connections of active places only.
    RefreshRoom(room);
    if (room.master == 0) room.master = actor->number;
    RoomJoined joined{false, room.name, room.maxPlayers, room.open, room.visible, room.playerTtlMs, actor->number,
                      room.master, room.level, actor->rejoinToken, room.properties, {}};
    for (const Room::Actor& member : room.actors) joined.players.push_back(room.RecordOf(member));
    Send(client.peer, joined);
    for (const Room::Object& object : room.objects) Send(client.peer, ObjectInstantiated{object.owner, object.object});
    // No player numbers are sent to the room, since the place kept its own and none has changed.
    SendToRoom(room, PlayerEntered{room.RecordOf(*actor)}, client.peer);
}

// Needs `client.room` to be set. The room may be destroyed on return, because CloseRoomIfEmpty can
// erase it, so callers must not use it afterwards. A room with only inactive places is not empty
// and stays until they expire.
void RoomServer::Depart(Client& client, bool asInactive) {
    Room& room = *client.room;
    const std::int32_t number = client.actor;
    client.room = nullptr;
    client.actor = 0;
    Room::Actor* actor = room.FindActor(number);
    if (asInactive && room.playerTtlMs > 0 && actor) {
        actor->inactive = true;
        actor->peer = 0;
        // Leaving at 5000 with a time to live of 60000 ends the place at 65000. nextExpiryMs has
        // to be lowered along with it, or Tick would not look until the older, later time.
        actor->expiresAtMs = now + room.playerTtlMs;
        nextExpiryMs = std::min(nextExpiryMs, actor->expiresAtMs);
        RefreshRoom(room);
        SendToRoom(room, PlayerLeft{number, /*inactive=*/true});
        MoveMasterIfGone(room);
    } else {
        RemoveActor(room, number);
    }
    CloseRoomIfEmpty(room);
}

// Ends a place for good. The receivers are rebuilt before anything is sent, so the player leaving
// hears none of it. The others learn first that its objects are gone, then that it left, then the
// remaining player numbers, and last a new master if it was the master. Closing an empty room is
// left to the caller.
void RoomServer::RemoveActor(Room& room, std::int32_t number) {
    room.actors.erase(std::remove_if(room.actors.begin(), room.actors.end(),
                                     [&](const Room::Actor& a) { return a.number == number; }),
                      room.actors.end());
    RefreshRoom(room);
    RemoveObjects(room, number, /*keepLevel=*/false, 0);
    SendToRoom(room, PlayerLeft{number, /*inactive=*/false});
    SendToRoom(room, room.Numbers());
    MoveMasterIfGone(room);
}

// `actors` is in ascending order, so the earliest to enter among the active takes over: with 1
// inactive and 2 and 3 active, 2 becomes master. With nobody active it stays 0 and nothing is
// sent. A former master who rejoins does not get it back while another holds it.
void RoomServer::MoveMasterIfGone(Room& room) {
    const Room::Actor* master = room.FindActor(room.master);
    if (master && !master->inactive) return;
    room.master = 0;
    for (const Room::Actor& actor : room.actors)
        if (!actor.inactive) {
            room.master = actor.number;
            break;
        }
    if (room.master != 0) SendToRoom(room, MasterChanged{room.master});
}

void RoomServer::CloseRoomIfEmpty(Room& room) {
    if (!room.actors.empty()) return;
    // Copied because `room.name` is destroyed with the room, while the log line still needs it.
    const std::string name = room.name;
    directory.Withdraw(name);
    rooms.erase(name);  // `room` is gone from here on
    engine::Log::Info(kTag, "room " + Quoted(name) + " closed");
}

// Works in two modes. With keepLevel it drops the objects of other scenes and ignores `owner`;
// without it, it drops the owner's objects and ignores `level`. Loading level 3 removes objects
// made for level 2 and keeps those for 3 and those with -1, which are bound to no scene.
void RoomServer::RemoveObjects(Room& room, std::int32_t owner, bool keepLevel, std::int32_t level) {
    auto gone = [&](const Room::Object& o) {
        return keepLevel ? o.object.level != level && o.object.level != -1 : o.owner == owner;
    };
    // Announced and then erased by the same test, so what the players are told matches what is
    // removed.
    for (const Room::Object& object : room.objects)
        if (gone(object)) SendToRoom(room, ObjectDestroyed{object.object.viewId});
    room.objects.erase(std::remove_if(room.objects.begin(), room.objects.end(), gone), room.objects.end());
}

// Call it after a change to who is active or to anything ListingOf shows; otherwise SendToRoom
// would use old receivers and the directory would keep an old listing.
void RoomServer::RefreshRoom(Room& room) {
    room.peers.clear();
    for (const Room::Actor& actor : room.actors)
        if (!actor.inactive) room.peers.push_back(actor.peer);
    directory.Publish(ListingOf(room));
}

// Inactive places count as players here, in line with the test for a full room in JoinRoom.
RoomListing RoomServer::ListingOf(const Room& room) const {
    return {room.name, room.open, room.visible, false, static_cast<std::uint8_t>(room.actors.size()), room.maxPlayers};
}

// --- 6. Sending --------------------------------------------------------------------------------------------

void RoomServer::Send(PeerId peer, const ServerMessage& message) {
    transport.Send(peer, ChannelOf(message), Encode(message));
}

// Encodes the message once for all receivers, and not at all when there are none. `targets` is a
// member, so its storage is reused between calls. `relayed` counts receivers: one message to three
// players adds 3.
void RoomServer::SendToRoom(const Room& room, const ServerMessage& message, PeerId except) {
    targets.clear();
    for (const PeerId peer : room.peers)
        if (peer != except) targets.push_back(peer);
    if (targets.empty()) return;
    stats.relayed += targets.size();
    transport.Send(targets, ChannelOf(message), Encode(message));
}

// Compares the directory with what the lobby was last told. If it showed A and B, and now B has
// changed, C is new and A is closed, the update holds B, C and A marked as removed.
void RoomServer::SendLobbyUpdate() {
    // The lobby hears of rooms that appeared, changed, turned invisible or closed since it was last told.
    std::vector<RoomListing> changes;
    std::map<std::string, RoomListing> shows;
    for (const RoomListing& listing : directory.Listings()) {
        if (!listing.visible) continue;
        const auto before = lobbyShows.find(listing.name);
        if (before == lobbyShows.end() || !(before->second == listing)) changes.push_back(listing);
        shows.emplace(listing.name, listing);
    }
    // Rooms that turned invisible were skipped above, so like closed ones they are missing from
    // `shows` and go out as removed, with the listing last shown.
    for (const auto& [name, listing] : lobbyShows) {
        if (shows.count(name)) continue;
        RoomListing removed = listing;
        removed.removedFromList = true;
        changes.push_back(removed);
    }
    // Replaced even when nobody is in the lobby, so the next comparison starts from the present.
    lobbyShows = std::move(shows);
    if (changes.empty()) return;
    for (const auto& [peer, client] : clients)
        if (client->inLobby && !client->closing) SendRoomList(peer, changes);
}

void RoomServer::SendRoomList(PeerId peer, const std::vector<RoomListing>& listings) {
    // Sent in parts of at most kRoomsPerListMessage; an empty list is sent too, so the lobby knows.
    std::size_t at = 0;
    // The body runs at least once, which is what sends the empty list. Were the limit 100, 250
    // listings would go out as 100, 100 and 50.
    do {
        const std::size_t count = std::min(Limits::kRoomsPerListMessage, listings.size() - at);
        RoomList part;
        part.rooms.assign(listings.begin() + static_cast<std::ptrdiff_t>(at),
                          listings.begin() + static_cast<std::ptrdiff_t>(at + count));
        Send(peer, part);
        at += count;
    } while (at < listings.size());
}

// --- 7. Shared leaderboards -------------------------------------------------------------------------------

void RoomServer::On(Client& client, const SubmitScore& message) {
    // The row carries the name this connection greeted or renamed itself with, whatever else the client claims.
    // The answer waits until the writer has the score on disk (AnswerWrittenScores).
    if (message.score < 0 || message.score > settings.maxScore) {
        WarnOnce(client, BadValue::SubmittedScore, "a score of " + std::to_string(message.score) + " to submit");
    } else if (leaderboard && !IsValidName(client.nickname)) {
        engine::Log::Warning(kTag, "client " + std::to_string(client.peer) + " sent a score without a nickname");
    } else if (leaderboard && TakeBoardRequest()) {
        // The board's budget is taken last in the chain, so a bad score or a missing name uses
        // none of it. Without a ticket the code falls through to the refusal below.
        if (const auto ticket = leaderboard->QueueScore(message.leaderboard, client.nickname, message.score)) {
            // The nickname is copied, so a rename before the answer does not change whose score
            // the log names.
            queuedScores[*ticket] = {client.peer, message.request, message.leaderboard, client.nickname, message.score};
            return;
        }
    }
    // Reached whenever nothing was queued, also on a server without a board, so the client still
    // gets an answer.
    ++stats.refused;
    Send(client.peer, ScoreSubmitted{message.request, false});
}

void RoomServer::On(Client& client, const RequestLeaderboard& message) {
    if (leaderboard && TakeBoardRequest()) {
        const std::string* asker = IsValidName(client.nickname) ? &client.nickname : nullptr;
        const std::uint64_t ticket = leaderboard->AskPage(message.leaderboard, message.rows, asker);
        // Stored before AnswerPages runs, which passes over pages whose ticket it does not find
        // here.
        waitingPages[ticket] = {client.peer, message.request, message.leaderboard};
        // A board on the server's own disk has the page already: it is answered now.
        return AnswerPages();
    }
    Send(client.peer, LeaderboardPage{message.request, false, message.leaderboard, {}, std::nullopt});
}

// Takes all the pages that are ready, so a call made for one client's request may answer others
// too.
void RoomServer::AnswerPages() {
    if (!leaderboard) return;
    for (PageRead& read : leaderboard->TakePages()) {
        const auto it = waitingPages.find(read.ticket);
        if (it == waitingPages.end()) continue;
        const WaitingPage waiting = std::move(it->second);
        waitingPages.erase(it);
        const auto client = clients.find(waiting.peer);
        if (client == clients.end() || client->second->closing) continue;
        Send(waiting.peer, LeaderboardPage{waiting.request, read.available, waiting.leaderboard,
                                           std::move(read.page.rows), std::move(read.page.own)});
    }
}

// The counter goes up even for refused requests. With a limit of 3, the first three pass; the
// fourth finds 3 and is refused, leaving the counter at 4.
bool RoomServer::TakeBoardRequest() {
    // However the clients share it out, the board takes no more than this much work between two ticks.
    if (boardRequestsThisTick++ < settings.boardRequestsPerTick) return true;
    // True only for the first refusal in a tick, so the log gets one line however many follow.
    if (boardRequestsThisTick == settings.boardRequestsPerTick + 1)
        engine::Log::Warning(kTag, "the board's work for this tick is spent: requests are refused until the next");
    return false;
}

void RoomServer::AnswerWrittenScores() {
    if (!leaderboard) return;
    for (const WrittenScore& written : leaderboard->TakeWritten()) {
        // Name claims and scores come back from the writer in one list. Settle is asked first; a
        // value means the ticket was a name's, and it says whether the name was won.
        if (const std::optional<bool> claimed = names.Settle(written)) {
            // May act on held messages, which can add to `queuedScores`, so no iterator into that
            // map may be kept across this call.
            NameSettled(written.ticket, *claimed);
            continue;
        }
        const auto it = queuedScores.find(written.ticket);
        if (it == queuedScores.end()) continue;
        const QueuedScore queued = std::move(it->second);
        queuedScores.erase(it);
        if (written.stored)
            engine::Log::Info(kTag, "score " + std::to_string(queued.score) + " on " + Quoted(queued.leaderboard) +
                                        " stored for " + Quoted(queued.nickname));
        else
            ++stats.refused;
        // A client gone meanwhile hears nothing; its score is kept all the same.
        const auto client = clients.find(queued.peer);
        if (client != clients.end() && !client->second->closing)
            Send(queued.peer, ScoreSubmitted{queued.request, written.stored});
    }
}

}  // namespace multiplayer
