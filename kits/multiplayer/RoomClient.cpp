/*
 * Runs one connection to a room server as a state machine: a request is refused locally when the
 * state does not allow it, and the server's answers move the state on. Service drains the
 * transport, and each message that decodes and passes the range check goes to the On overload for
 * its type, which updates the cached room before it raises callbacks. Room events, networked
 * objects and car states go through the replication member, which reports back to the same
 * callback targets. Lost is the common end of a connection: it settles the cause, forgets the room
 * and returns to Disconnected before the targets hear of it, so ConnectUsingSettings is accepted
 * again from inside OnDisconnected.
 */
#include "kits/multiplayer/RoomClient.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "kits/multiplayer/EnetTransport.h"

// Sections: 1. names  2. making, callbacks, service  3. requests  4. what the server reports  5. scenes

namespace multiplayer {
namespace {
constexpr const char* kTag = "online";

// The steady clock does not jump when the device's time is changed. Its zero point is arbitrary,
// so only differences between two readings mean anything.
std::uint64_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

// --- 1. Names ----------------------------------------------------------------------------------------------

const char* ClientStateName(ClientState state) {
    // Without a default case a compiler can warn when a new state has no name here; a value that
    // no case covers comes out as "?".
    switch (state) {
        case ClientState::Disconnected: return "Disconnected";
        case ClientState::Connecting: return "Connecting";
        case ClientState::Greeting: return "Greeting";
        case ClientState::ConnectedToMaster: return "ConnectedToMaster";
        case ClientState::JoiningLobby: return "JoiningLobby";
        case ClientState::InLobby: return "InLobby";
        case ClientState::JoiningRoom: return "JoiningRoom";
        case ClientState::InRoom: return "InRoom";
        case ClientState::LeavingRoom: return "LeavingRoom";
        case ClientState::Disconnecting: return "Disconnecting";
    }
    return "?";
}

const char* DisconnectCauseName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None: return "None";
        case DisconnectCause::ClientRequest: return "ClientRequest";
        case DisconnectCause::InvalidAddress: return "InvalidAddress";
        case DisconnectCause::ServerUnreachable: return "ServerUnreachable";
        case DisconnectCause::ConnectionLost: return "ConnectionLost";
        case DisconnectCause::ServerClosed: return "ServerClosed";
        case DisconnectCause::ProtocolMismatch: return "ProtocolMismatch";
        case DisconnectCause::DroppedByServer: return "DroppedByServer";
        case DisconnectCause::ServerFull: return "ServerFull";
        case DisconnectCause::NameTaken: return "NameTaken";
    }
    return "?";
}

// A player whose place is kept stays in the map but is not counted: three entries with one
// inactive give 2.
int Room::PlayerCount() const {
    return static_cast<int>(std::count_if(players.begin(), players.end(), [](const auto& p) { return !p.second.isInactive; }));
}

// --- 2. Making, callbacks, service -------------------------------------------------------------------------

RoomClient::RoomClient() : RoomClient(std::make_unique<EnetClientTransport>()) {}

// An empty clock falls back to SteadyMs. The lambdas hold this, as target registrations do, so a
// client must stay at its address for its whole life. They write this->clock because the
// constructor's parameter has the same name as the member.
RoomClient::RoomClient(std::unique_ptr<ClientTransport> transport, Clock clock)
    : transport(std::move(transport)),
      clock(clock ? std::move(clock) : Clock(&SteadyMs)),
      replication([this](const ClientMessage& message) { return Send(message); }, [this] { return this->clock(); },
                  replicationReports, faults) {}

// The transport is reset without going through Lost, so destroying a connected client raises no
// OnDisconnected.
RoomClient::~RoomClient() {
    if (state != ClientState::Disconnected) transport->Reset();
}

// Adding a target twice keeps one entry, so it hears each callback once. Only the pointer is
// stored: the target must be removed before it is destroyed.
void RoomClient::AddCallbackTarget(RoomCallbacks& target) {
    if (std::find(targets.begin(), targets.end(), &target) == targets.end()) targets.push_back(&target);
}

void RoomClient::RemoveCallbackTarget(RoomCallbacks& target) {
    targets.erase(std::remove(targets.begin(), targets.end(), &target), targets.end());
}

// Adds the target and returns the handle that can take it out again. Register a target once: a
// second registration adds no second entry, so whichever handle is removed first ends the
// callbacks for both.
RoomClient::TargetRegistration RoomClient::RegisterCallbackTarget(RoomCallbacks& target) {
    AddCallbackTarget(target);
    TargetRegistration registration;
    registration.client = this;
    registration.target = &target;
    registration.clientAlive = alive;
    return registration;
}

RoomClient::TargetRegistration& RoomClient::TargetRegistration::operator=(TargetRegistration&& other) noexcept {
    if (this != &other) {
        // The target held so far is taken out first; once the fields are overwritten, this handle
        // could no longer remove it. The exchanges leave the other handle empty, so its own Remove
        // does nothing.
        Remove();
        client = std::exchange(other.client, nullptr);
        target = std::exchange(other.target, nullptr);
        clientAlive = std::move(other.clientAlive);
    }
    return *this;
}

void RoomClient::TargetRegistration::Remove() {
    // A registration may outlive its client, so clientAlive is asked before the client pointer is
    // used. Clearing the fields afterwards makes a second Remove harmless.
    if (client && !clientAlive.expired()) client->RemoveCallbackTarget(*target);
    client = nullptr;
    target = nullptr;
    clientAlive.reset();
}

engine::Connection RoomClient::OnPlayerNumbersChanged(std::function<void()> handler) {
    return playerNumbersChanged.Connect(std::move(handler));
}

// Calls the targets in the order they were added, looping over a copy because an add or remove
// inside a callback would invalidate iterators into the list itself. A target added during the
// round first hears the next Raise.
template <class Call>
void RoomClient::Raise(Call call) {
    // A target may add or remove targets from inside its callback: those removed are not called afterwards.
    const std::vector<RoomCallbacks*> snapshot = targets;
    // With targets A, B and C, if A's callback removes B, the copy still holds B's pointer,
    // perhaps to a destroyed object. The search compares addresses without touching B, skips it,
    // and goes on to C.
    for (RoomCallbacks* target : snapshot)
        if (std::find(targets.begin(), targets.end(), target) != targets.end()) call(*target);
}

// These four reports let replication reach the callback targets without knowing the list: each
// goes through Raise and so follows the same rules on adding and removing.
void RoomClient::ReplicationReports::OnRoomEvent(const RoomEvent& event) {
    client.Raise([&](RoomCallbacks& t) { t.OnRoomEvent(event); });
}

void RoomClient::ReplicationReports::OnObjectSpawned(const NetworkedObject& object) {
    client.Raise([&](RoomCallbacks& t) { t.OnObjectSpawned(object); });
}

void RoomClient::ReplicationReports::OnObjectRemoved(const NetworkedObject& object) {
    client.Raise([&](RoomCallbacks& t) { t.OnObjectRemoved(object); });
}

void RoomClient::ReplicationReports::OnCarState(std::int32_t sender, const CarState& state) {
    client.Raise([&](RoomCallbacks& t) { t.OnCarState(sender, state); });
}

void RoomClient::Service() {
    TransportEvent event;
    while (transport->Poll(event)) {
        switch (event.kind) {
            case TransportEvent::Kind::Connected:
                // While a redirect is followed the state stays JoiningRoom, so the move to another
                // server still counts as the same join. The greeting is sent either way.
                if (!following) state = ClientState::Greeting;
                // The name the server is greeted with is remembered because SetNickname sends
                // nothing during Greeting; Welcome compares the two and sends the newer name.
                greetedAs = nickname;
                Send(Hello{kProtocolMagic, kProtocolVersion, nickname, playerKey.bytes});
                break;
            case TransportEvent::Kind::Received: {
                Decoded<ServerMessage> decoded = DecodeServerMessage(event.data);
                if (!decoded.message) {
                    // Each kind of decode error is logged once until the next
                    // ConnectUsingSettings, so a stream of bad messages cannot flood the log. The
                    // message is dropped and the connection goes on.
                    if (!malformedSeen.test(static_cast<std::size_t>(decoded.error))) {
                        malformedSeen.set(static_cast<std::size_t>(decoded.error));
                        engine::Log::Warning(kTag, std::string("dropped a malformed message from the server (") +
                                                       DecodeErrorName(decoded.error) + ")");
                    }
                    break;
                }
                // A message can decode well and still hold values out of range. Checking here,
                // ahead of the dispatch, means the On overloads do not run for such a message.
                if (const auto fault = RangeFault(*decoded.message)) {
                    faults.Refused(*fault);
                    break;
                }
                Received(*decoded.message);
                break;
            }
            case TransportEvent::Kind::Disconnected: Lost(event.timedOut); break;
            case TransportEvent::Kind::None: break;
        }
    }
    // Flushing after the loop includes what the handlers and callbacks of this round have sent, so
    // it need not wait for the next Service.
    transport->Flush();
}

// Encodes the message, then decodes its own bytes with the protocol's client message decoder to
// find anything over the limits. False means nothing left the client, which callers use to report
// a failure at once; true means handed to the transport, not that the server has it.
bool RoomClient::Send(const ClientMessage& message) {
    const std::vector<std::uint8_t> bytes = Encode(message);
    // What the server would refuse as malformed is not sent at all.
    if (const auto checked = DecodeClientMessage(bytes); !checked.message) {
        engine::Log::Error(kTag, std::string("a request over the protocol's limits was not sent (") +
                                     DecodeErrorName(checked.error) + ")");
        return false;
    }
    transport->Send(ChannelOf(message), bytes);
    return true;
}

// --- 3. Requests -------------------------------------------------------------------------------------------

bool RoomClient::IsConnectedAndReady() const {
    // These are the settled states; passing ones such as JoiningRoom or LeavingRoom do not count,
    // because an answer is still awaited there.
    return state == ClientState::ConnectedToMaster || state == ClientState::InLobby || state == ClientState::InRoom;
}

int RoomClient::PingMs() const { return IsConnected() ? transport->RoundTripMs() : 0; }

bool RoomClient::ConnectUsingSettings(const ConnectionSettings& settings) {
    if (state != ClientState::Disconnected) {
        engine::Log::Info(kTag, std::string("already connecting or connected (") + ClientStateName(state) + ")");
        return false;
    }
    // What the last connection left behind is cleared first: an old pending cause would otherwise
    // be reported as the reason this connection ended.
    pendingCause = DisconnectCause::None;
    faults.Reset();
    malformedSeen.reset();
    if (!transport->Connect(settings.host, settings.port)) {
        // The state has not left Disconnected yet, so there is nothing for Lost to undo.
        // OnDisconnected is raised from inside this call, before false is returned.
        disconnectCause = DisconnectCause::InvalidAddress;
        engine::Log::Warning(kTag, "cannot reach room server address " + settings.host);
        Raise([&](RoomCallbacks& t) { t.OnDisconnected(disconnectCause); });
        return false;
    }
    state = ClientState::Connecting;
    return true;
}

void RoomClient::Disconnect() {
    if (state == ClientState::Disconnected || state == ClientState::Disconnecting) return;
    // Set before either way out, because Lost prefers a pending cause. Without it the orderly end
    // of a connection the player closed would be reported as ServerClosed.
    pendingCause = DisconnectCause::ClientRequest;
    // With no connection made yet there is nobody to take leave of, so the end is reported at
    // once. In the other states the room and the callbacks wait until Service receives the
    // transport's Disconnected event.
    if (state == ClientState::Connecting) {
        transport->Reset();
        Lost(false);
        return;
    }
    state = ClientState::Disconnecting;
    transport->Disconnect();
}

static_assert(mobile::PlayerKey::kBytes == Limits::kPlayerKeyBytes, "the greeting carries the save's whole key");

void RoomClient::SetNickname(std::string name) {
    if (name.size() > Limits::kNameBytes) name.resize(Limits::kNameBytes);  // the lobby's names fit; a long one is cut
    nickname = std::move(name);
    // The qualified name means the message type; inside the class, SetNickname alone is this
    // method. The same holds for the other requests named like their messages.
    if (IsConnected() && state != ClientState::Greeting) Send(multiplayer::SetNickname{nickname});
    if (room)
        if (auto it = room->players.find(localActor); it != room->players.end()) it->second.nickname = nickname;
}

bool RoomClient::JoinLobby() {
    if (state != ClientState::ConnectedToMaster) return false;
    state = ClientState::JoiningLobby;
    return Send(multiplayer::JoinLobby{});
}

// The state stays InLobby until LobbyLeft arrives, so a room can still be created or joined
// meanwhile. LobbyLeft then leaves the JoiningRoom state alone.
bool RoomClient::LeaveLobby() {
    if (state != ClientState::InLobby) return false;
    return Send(multiplayer::LeaveLobby{});
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    if (state != ClientState::ConnectedToMaster && state != ClientState::InLobby) return false;
    // The state changes only after Send accepts the request. One over the limits leaves the client
    // where it was, and the failure callback comes before this method returns.
    if (!Send(multiplayer::CreateRoom{name, options.maxPlayers, options.isVisible, options.isOpen, options.playerTtlMs,
                                      options.customProperties})) {
        Raise([&](RoomCallbacks& t) { t.OnRoomCreateFailed(kInvalidRequest, "the room's name or properties are too long"); });
        return false;
    }
    state = ClientState::JoiningRoom;
    joining = Operation::CreateRoom;
    return true;
}

bool RoomClient::JoinRoom(const std::string& name) {
    if (state != ClientState::ConnectedToMaster && state != ClientState::InLobby) return false;
    if (!Send(multiplayer::JoinRoom{name, 0})) {
        Raise([&](RoomCallbacks& t) { t.OnRoomJoinFailed(kRoomNotFound, "no room has such a name"); });
        return false;
    }
    state = ClientState::JoiningRoom;
    joining = Operation::JoinRoom;
    // The request is kept for a redirect: its room name is compared with the redirect's, and
    // Welcome sends it again to the other server. Clearing redirected gives each new join one
    // redirect to follow.
    joinRequest = {name, 0};
    redirected = false;
    return true;
}

bool RoomClient::JoinRandomRoom() {
    if (state != ClientState::ConnectedToMaster && state != ClientState::InLobby) return false;
    state = ClientState::JoiningRoom;
    // Recording this operation also means a redirect is ignored during a random join, since
    // On(Redirected) accepts only JoinRoom.
    joining = Operation::JoinRandomRoom;
    return Send(multiplayer::JoinRandomRoom{});
}

// Joins again with the token LeaveRoom kept under the room's name. Without a token, or when Send
// refuses, it returns false and raises no callback, unlike JoinRoom.
bool RoomClient::RejoinRoom(const std::string& name) {
    if (state != ClientState::ConnectedToMaster && state != ClientState::InLobby) return false;
    const auto token = rejoinTokens.find(name);
    if (token == rejoinTokens.end()) return false;
    if (!Send(multiplayer::JoinRoom{name, token->second})) return false;
    state = ClientState::JoiningRoom;
    joining = Operation::JoinRoom;
    joinRequest = {name, token->second};
    redirected = false;
    return true;
}

bool RoomClient::LeaveRoom(bool becomeInactive) {
    if (!InRoom()) return false;
    // A token is worth keeping only if the room holds places: with playerTtlMs at 0 none is stored
    // and RejoinRoom later returns false. The room itself stays readable until RoomLeft arrives.
    if (becomeInactive && room->playerTtlMs > 0) rejoinTokens[room->name] = lastToken;
    state = ClientState::LeavingRoom;
    return Send(multiplayer::LeaveRoom{becomeInactive});
}

// Lists the players present; inactive ones are left out here, though FindPlayer still finds them.
// The pointers lead into the room's own map, so do not keep them across Service, which may erase a
// player or the whole room.
std::vector<const Player*> RoomClient::PlayerList() const {
    std::vector<const Player*> list;
    if (!room) return list;
    for (const auto& [actor, player] : room->players)
        if (!player.isInactive) list.push_back(&player);
    return list;
}

const Player* RoomClient::FindPlayer(std::int32_t actorNumber) const {
    if (!room) return nullptr;
    const auto it = room->players.find(actorNumber);
    return it == room->players.end() ? nullptr : &it->second;
}

const Player* RoomClient::LocalPlayer() const { return FindPlayer(localActor); }
const Player* RoomClient::MasterClient() const { return room ? FindPlayer(room->masterActor) : nullptr; }

// Gives -1 both outside a room and for an actor the room does not know.
int RoomClient::PlayerNumber(std::int32_t actorNumber) const {
    const Player* player = FindPlayer(actorNumber);
    return player ? player->number : -1;
}

// The cached table is not touched here; it changes when PlayerPropertiesChanged arrives, so a read
// right after this call still gives the old value.
bool RoomClient::SetPlayerProperties(std::int32_t actorNumber, const PropertyTable& changes) {
    if (!InRoom()) return false;
    return Send(multiplayer::SetPlayerProperties{actorNumber, changes});
}

bool RoomClient::SetScore(std::int32_t score) { return SetLocalPlayerProperties({{std::string(kScoreKey), score}}); }

bool RoomClient::SetRoomProperties(const PropertyTable& changes) {
    if (!IsMasterClient()) return false;
    // The two empty optionals are the open and visible flags, left out so that only the properties
    // change. SetRoomOpen and SetRoomVisible fill in one flag each and send no properties.
    return Send(multiplayer::SetRoomProperties{std::nullopt, std::nullopt, changes});
}

bool RoomClient::SetRoomOpen(bool open) {
    if (!IsMasterClient()) return false;
    return Send(multiplayer::SetRoomProperties{open, std::nullopt, {}});
}

bool RoomClient::SetRoomVisible(bool visible) {
    if (!IsMasterClient()) return false;
    return Send(multiplayer::SetRoomProperties{std::nullopt, visible, {}});
}

// Wider than IsConnectedAndReady: leaderboard requests are also allowed while a lobby or room is
// being joined or left, as they depend on neither.
bool RoomClient::IsWelcomed() const {
    return state != ClientState::Disconnected && state != ClientState::Connecting && state != ClientState::Greeting &&
           state != ClientState::Disconnecting;
}

std::uint32_t RoomClient::NextRequest() {
    if (++lastRequest == 0) lastRequest = 1;  // 0 means "not sent"
    return lastRequest;
}

// The number returned comes back in OnScoreSubmitted, so a target can match answer to request.
// With 0 nothing was sent and no answer will come. A number whose Send failed is not used again.
std::uint32_t RoomClient::SubmitScore(const std::string& leaderboardId, std::int64_t score) {
    if (!IsWelcomed()) return 0;
    const std::uint32_t request = NextRequest();
    return Send(multiplayer::SubmitScore{request, leaderboardId, score}) ? request : 0;
}

std::uint32_t RoomClient::RequestLeaderboard(const std::string& leaderboardId, int rows) {
    // The range is checked while rows is still an int: cast to 8 bits first, 257 would become 1
    // and pass.
    if (!IsWelcomed() || rows < 1 || rows > static_cast<int>(Limits::kLeaderboardRows)) return 0;
    const std::uint32_t request = NextRequest();
    return Send(multiplayer::RequestLeaderboard{request, leaderboardId, static_cast<std::uint8_t>(rows)}) ? request : 0;
}

// --- 4. What the server reports ----------------------------------------------------------------------------

void RoomClient::Received(const ServerMessage& message) {
    // The overload is chosen at compile time for each type the variant can hold, so a new server
    // message without a matching On does not compile.
    std::visit([&](const auto& m) { On(m); }, message);
}

void RoomClient::On(const Welcome& message) {
    if (message.version != kProtocolVersion) {
        // The server refuses a game of another version; a server of another version is refused the same way.
        engine::Log::Error(kTag, "the room server speaks room protocol " + std::to_string(message.version) +
                                     ", the game speaks " + std::to_string(kProtocolVersion) +
                                     "; update the game or the server");
        pendingCause = DisconnectCause::ProtocolMismatch;
        transport->Reset();
        Lost(false);
        return;
    }
    if (nickname != greetedAs) Send(multiplayer::SetNickname{nickname});  // renamed while the greeting was on its way
    // The exchange clears the mark as it reads it, so one Welcome continues the join. The state is
    // still JoiningRoom, and OnConnectedToMasterServer is not raised: for the targets the join
    // never stopped.
    if (std::exchange(following, false)) {
        // Welcomed by the server the redirect named: the join goes on there, as if it had never stopped.
        engine::Log::Info(kTag, "connected to the room server hosting \"" + joinRequest.name + "\"");
        // Lobby membership belonged to the server just left; keeping it would let room lists
        // through that this client has not asked for here.
        inLobby = false;
        Send(joinRequest);
        return;
    }
    state = ClientState::ConnectedToMaster;
    engine::Log::Info(kTag, "connected to the room server");
    Raise([](RoomCallbacks& t) { t.OnConnectedToMasterServer(); });
}

void RoomClient::On(const Refused& message) {
    switch (message.reason) {
        case RefusalReason::ProtocolMismatch: pendingCause = DisconnectCause::ProtocolMismatch; break;
        case RefusalReason::ServerClosing: pendingCause = DisconnectCause::ServerClosed; break;
        case RefusalReason::ServerFull: pendingCause = DisconnectCause::ServerFull; break;
        case RefusalReason::NameTaken: pendingCause = DisconnectCause::NameTaken; break;
        // A reason this game does not know still ends the connection, under the general cause.
        default: pendingCause = DisconnectCause::DroppedByServer; break;
    }
    engine::Log::Error(kTag, "the room server refused this client: " + message.message);
    // The refusal is final: the connection ends here rather than when the server's disconnect arrives.
    transport->Reset();
    Lost(false);
}

void RoomClient::On(const LobbyJoined&) {
    // Lobby membership is kept apart from the state because a client that starts joining a room
    // from the lobby is in JoiningRoom, yet still receives room lists.
    inLobby = true;
    if (state == ClientState::JoiningLobby) state = ClientState::InLobby;
    Raise([](RoomCallbacks& t) { t.OnLobbyJoined(); });
}

void RoomClient::On(const LobbyLeft&) {
    inLobby = false;
    if (state == ClientState::InLobby) state = ClientState::ConnectedToMaster;
    Raise([](RoomCallbacks& t) { t.OnLobbyLeft(); });
}

void RoomClient::On(const RoomList& message) {
    if (!inLobby) return;
    Raise([&](RoomCallbacks& t) { t.OnRoomListChanged(message.rooms); });
}

void RoomClient::On(const RoomJoined& message) {
    inLobby = false;
    // Starts from an empty room, so no player or property of an earlier one survives.
    room.emplace();
    room->name = message.name;
    room->maxPlayers = message.maxPlayers;
    room->isOpen = message.open;
    room->isVisible = message.visible;
    room->playerTtlMs = message.playerTtlMs;
    room->customProperties = message.properties;
    room->masterActor = message.masterActor;
    room->level = message.level;
    for (const PlayerRecord& record : message.players)
        room->players[record.actor] = {record.actor, record.nickname, record.actor == message.localActor,
                                       record.inactive, record.number, record.properties};
    localActor = message.localActor;
    lastToken = message.rejoinToken;
    // The token for this room is used up or outdated now; LeaveRoom stores the new one if the
    // place is to be kept.
    rejoinTokens.erase(message.name);
    state = ClientState::InRoom;
    // Replication enters the room before any target hears of it, so it already knows the local
    // actor when OnRoomJoined runs. A room's creator gets OnRoomCreated first, then OnRoomJoined.
    replication.EnterRoom(localActor);
    if (message.created) Raise([](RoomCallbacks& t) { t.OnRoomCreated(); });
    Raise([](RoomCallbacks& t) { t.OnRoomJoined(); });
    // Every player's number is new to this client.
    RaisePlayerNumbersChanged();
    FollowRoomLevel();
}

void RoomClient::On(const OperationFailed& message) {
    // The state is put back only if a join is still under way, so a late failure does not disturb
    // a client that has moved on. It settles before the callbacks, so a target trying another room
    // from there is not turned away for still being in JoiningRoom.
    const bool wasJoining = state == ClientState::JoiningRoom && (message.operation == Operation::CreateRoom ||
                                                                  message.operation == Operation::JoinRoom ||
                                                                  message.operation == Operation::JoinRandomRoom);
    if (wasJoining) state = SettledState();
    if (message.operation == Operation::LeaveRoom && state == ClientState::LeavingRoom) state = SettledState();
    switch (message.operation) {
        case Operation::CreateRoom: Raise([&](RoomCallbacks& t) { t.OnRoomCreateFailed(message.code, message.message); }); break;
        case Operation::JoinRoom: Raise([&](RoomCallbacks& t) { t.OnRoomJoinFailed(message.code, message.message); }); break;
        case Operation::JoinRandomRoom: Raise([&](RoomCallbacks& t) { t.OnRandomJoinFailed(message.code, message.message); }); break;
        default:
            engine::Log::Warning(kTag, "the room server refused a request: " + message.message);
            Raise([&](RoomCallbacks& t) { t.OnRequestRefused(message.operation, message.code, message.message); });
            break;
    }
}

void RoomClient::On(const RoomLeft&) {
    ForgetRoom();
    state = SettledState();
    Raise([](RoomCallbacks& t) { t.OnRoomLeft(); });
    Raise([](RoomCallbacks& t) { t.OnConnectedToMasterServer(); });
}

void RoomClient::On(const PlayerEntered& message) {
    if (!room) return;
    const PlayerRecord& r = message.player;
    Player& player = room->players[r.actor];
    // Compared before the entry is overwritten. The lookup above also finds a returning player's
    // kept entry: coming back with the same number 2 raises OnPlayerJoined but no number change.
    const bool numbered = player.number != r.number;
    player = {r.actor, r.nickname, r.actor == localActor, false, r.number, r.properties};
    Raise([&](RoomCallbacks& t) { t.OnPlayerJoined(player); });
    if (numbered) RaisePlayerNumbersChanged();
}

void RoomClient::On(const PlayerLeft& message) {
    if (!room) return;
    const auto it = room->players.find(message.actor);
    if (it == room->players.end()) return;
    if (message.inactive) {
        it->second.isInactive = true;
        const Player player = it->second;
        Raise([&](RoomCallbacks& t) { t.OnPlayerLeft(player); });
        return;
    }
    // Copied because the erase destroys the entry the callback needs. The inactive mark is cleared
    // as the player may have been inactive before, and OnPlayerLeft must now say that the place is
    // gone.
    Player player = it->second;
    player.isInactive = false;
    room->players.erase(it);
    Raise([&](RoomCallbacks& t) { t.OnPlayerLeft(player); });
}

void RoomClient::On(const MasterChanged& message) {
    if (!room) return;
    room->masterActor = message.actor;
    // The new master is stored even if no such player is known, but the callback needs a player to
    // pass and is then skipped.
    if (const Player* master = FindPlayer(message.actor)) {
        const Player copy = *master;
        Raise([&](RoomCallbacks& t) { t.OnMasterChanged(copy); });
    }
}

void RoomClient::On(const PlayerPropertiesChanged& message) {
    if (!room) return;
    const auto it = room->players.find(message.actor);
    if (it == room->players.end()) return;
    // The changes are merged first, so the callback's player holds the full new table while its
    // second argument holds only what changed.
    ApplyChanges(it->second.customProperties, message.changes);
    const Player copy = it->second;
    Raise([&](RoomCallbacks& t) { t.OnPlayerPropertiesChanged(copy, message.changes); });
}

void RoomClient::On(const NicknameChanged& message) {
    if (!room) return;
    if (const auto it = room->players.find(message.actor); it != room->players.end()) it->second.nickname = message.nickname;
}

void RoomClient::On(const RoomPropertiesChanged& message) {
    if (!room) return;
    ApplyChanges(room->customProperties, message.changes);
    // An absent flag leaves the room's value as it was. The callback passes on only the property
    // changes, so a target interested in the flags reads them from the room.
    if (message.open) room->isOpen = *message.open;
    if (message.visible) room->isVisible = *message.visible;
    Raise([&](RoomCallbacks& t) { t.OnRoomPropertiesChanged(message.changes); });
}

void RoomClient::On(const LevelLoaded& message) {
    if (!room) return;
    room->level = message.buildIndex;
    // Replication must know the room's new scene before the load starts, since a loader may finish
    // before it returns and reach SceneLoaded straight away. LoadLevel keeps the same order.
    replication.RoomSceneChanged(room->level);
    FollowRoomLevel();
}

void RoomClient::On(const PlayerNumbers& message) {
    if (!room) return;
    // Only real differences count: a repeated list raises nothing, and entries for unknown actors
    // are skipped.
    bool changed = false;
    for (const multiplayer::PlayerNumber& entry : message.numbers)
        if (const auto it = room->players.find(entry.actor); it != room->players.end() && it->second.number != entry.number) {
            it->second.number = entry.number;
            changed = true;
        }
    if (changed) RaisePlayerNumbersChanged();
}

// Tells both audiences, the callback targets first and then the handlers connected through
// OnPlayerNumbersChanged.
void RoomClient::RaisePlayerNumbersChanged() {
    Raise([](RoomCallbacks& t) { t.OnPlayerNumbersChanged(); });
    playerNumbersChanged.Raise();
}

void RoomClient::On(const ObjectInstantiated& message) { replication.Receive(message); }
void RoomClient::On(const ObjectDestroyed& message) { replication.Receive(message); }
void RoomClient::On(const EventRaised& message) { replication.Receive(message); }
void RoomClient::On(const CarStateRelayed& message) { replication.Receive(message); }

void RoomClient::On(const ScoreSubmitted& message) {
    Raise([&](RoomCallbacks& t) { t.OnScoreSubmitted(message.request, message.stored); });
}

void RoomClient::On(const LeaderboardPage& message) {
    Raise([&](RoomCallbacks& t) { t.OnLeaderboardReceived(message); });
}

void RoomClient::On(const Redirected& message) {
    // Followed only as the answer to this client's own JoinRoom, once: a server cannot send it anywhere at will.
    if (state != ClientState::JoiningRoom || joining != Operation::JoinRoom || message.room != joinRequest.name ||
        message.host.empty() || message.port == 0) {
        engine::Log::Warning(kTag, "ignored a redirect the room server sent out of turn");
        return;
    }
    if (redirected) {
        // The servers disagree where the room is (it moved, or closed meanwhile): the join ends here.
        engine::Log::Warning(kTag, "the room \"" + message.room + "\" was redirected twice; not joined");
        // The client stays connected to the second server and only the join fails. For example,
        // server A sends it to B, B names yet another place, and the join ends at B.
        state = SettledState();
        Raise([&](RoomCallbacks& t) { t.OnRoomJoinFailed(kRoomNotFound, "the room is no longer where it was listed"); });
        return;
    }
    redirected = true;
    engine::Log::Info(kTag, "the room \"" + message.room + "\" is on the room server at " + message.host + ":" +
                                std::to_string(message.port) + "; joining it there");
    // The old connection is dropped without Lost, so the targets hear no OnDisconnected while the
    // join moves to another server.
    transport->Reset();
    if (!transport->Connect(message.host, message.port)) {
        engine::Log::Warning(kTag, "cannot reach room server address " + message.host);
        pendingCause = DisconnectCause::InvalidAddress;
        Lost(false);
        return;
    }
    // Set once the new address is accepted. From here it keeps the state at JoiningRoom on
    // connecting, makes Welcome repeat the join, and lets Lost tell a server that was never
    // reached from a lost connection.
    following = true;
    pendingCause = DisconnectCause::None;
}

void RoomClient::Lost(bool timedOut) {
    const ClientState was = state;
    if (pendingCause != DisconnectCause::None)
        disconnectCause = pendingCause;
    else if (was == ClientState::Connecting)
        disconnectCause = DisconnectCause::ServerUnreachable;
    else
        disconnectCause = timedOut ? DisconnectCause::ConnectionLost : DisconnectCause::ServerClosed;
    // While following, the state is JoiningRoom and not Connecting, so a timeout would have been
    // taken for ConnectionLost above. The other server never welcomed this client, hence
    // ServerUnreachable.
    if (following && pendingCause == DisconnectCause::None) disconnectCause = DisconnectCause::ServerUnreachable;
    pendingCause = DisconnectCause::None;
    following = false;
    ForgetRoom();
    inLobby = false;
    state = ClientState::Disconnected;
    engine::Log::Info(kTag, std::string("disconnected from the room server (") + DisconnectCauseName(disconnectCause) + ")");
    Raise([&](RoomCallbacks& t) { t.OnDisconnected(disconnectCause); });
}

// Lost calls this even when no room was joined, for example while still connecting, so
// replication's LeaveRoom must cope without an earlier EnterRoom.
void RoomClient::ForgetRoom() {
    replication.LeaveRoom();
    room.reset();
    localActor = 0;
}

// --- 5. Scenes ---------------------------------------------------------------------------------------------

void RoomClient::LoadLevel(int buildIndex) {
    // Only a master with scene sync on announces the level. A client following the room also comes
    // through here from FollowRoomLevel, but is not the master and so sends nothing back.
    if (InRoom() && automaticSceneSync && IsMasterClient()) {
        Send(multiplayer::LoadLevel{buildIndex});
        room->level = buildIndex;
        replication.RoomSceneChanged(buildIndex);
    }
    // Marked before the loader runs, because a loader that finishes at once calls
    // NotifyLevelLoaded, which clears the mark. Set afterwards, it would name a load that is
    // already over.
    requestedLevel = buildIndex;
    if (levelLoader)
        levelLoader(buildIndex);
    else
        engine::Log::Warning(kTag, "no level loader; level " + std::to_string(buildIndex) + " was not loaded");
}

void RoomClient::NotifyLevelLoaded(int buildIndex) {
    loadedLevel = buildIndex;
    // Another scene finishing first does not cancel the request: with 3 requested and 2 loaded,
    // requestedLevel stays 3.
    if (requestedLevel == buildIndex) requestedLevel = -1;
    replication.SceneLoaded(buildIndex);
}

void RoomClient::FollowRuntimeScenes(engine::Runtime& runtime) {
    // The loader keeps a reference to the runtime, so the runtime must live as long as levels are
    // loaded through this client. Scenes loaded without LoadLevel are noticed too, through
    // OnSceneLoaded.
    levelLoader = [&runtime](int buildIndex) { runtime.LoadScene(buildIndex); };
    sceneLoadedConnection = runtime.OnSceneLoaded.Connect([this](int buildIndex) { NotifyLevelLoaded(buildIndex); });
}

void RoomClient::FollowRoomLevel() {
    if (!automaticSceneSync || !room || room->level < 0 || IsMasterClient()) return;
    // A level already loaded or on its way is not started again: if the room reports level 3 twice
    // while 3 is still loading, there is one load.
    if (room->level == loadedLevel || room->level == requestedLevel) return;
    LoadLevel(room->level);
}

}  // namespace multiplayer
