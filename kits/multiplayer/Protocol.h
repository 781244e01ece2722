#pragma once
// The wire protocol between the room client and the room server: one message per packet, a type byte and
// then the fields, little-endian, strings as a 16-bit length and UTF-8 bytes. Decoding checks every length
// and limit, so a message that decodes is safe to act on; one that does not is dropped with its error kind.
//
// Channels: room operations, properties, events and object creation go reliably on channel 0; car states
// go unreliably on channel 1, so a lost state never holds up the next one or a reliable message.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kits/multiplayer/CarState.h"
#include "kits/multiplayer/Properties.h"

namespace multiplayer {

/// Bumped whenever a message changes shape; a client of another version is refused with a clear reason.
inline constexpr std::uint16_t kProtocolVersion = 3;
inline constexpr std::uint32_t kProtocolMagic = 0x4D525343;  // "CSRM" as little-endian bytes

enum class Channel : std::uint8_t { Reliable = 0, CarStates = 1 };
inline constexpr std::size_t kChannelCount = 2;

/// What one message may hold. The server refuses anything larger; the client does not send it.
struct Limits {
    static constexpr std::size_t kClientMessageBytes = 4096;    ///< a message from a client
    static constexpr std::size_t kCarStateMessageBytes = 128;   ///< a client's message on the car-state channel
    static constexpr std::size_t kServerMessageBytes = 65536;   ///< a message from the server
    static constexpr std::size_t kNameBytes = 32;               ///< nickname, room name
    static constexpr std::size_t kKeyBytes = 32;                ///< property key
    static constexpr std::size_t kTextValueBytes = 256;         ///< text property value
    static constexpr std::size_t kPathBytes = 128;              ///< resources path of a networked object
    static constexpr std::size_t kReasonBytes = 200;            ///< the text of a refusal or failure
    static constexpr std::size_t kPropertiesPerMessage = 32;
    static constexpr std::size_t kPropertiesPerTable = 64;      ///< keys one player or room may hold
    static constexpr std::size_t kTableBytes = 4096;            ///< encoded size of one player's or room's table
    static constexpr std::size_t kPlayersPerMessage = 8;
    static constexpr std::size_t kRoomsPerListMessage = 200;
    static constexpr std::size_t kObjectsPerActor = 32;         ///< networked objects one player may own
    static constexpr std::size_t kLeaderboardIdBytes = 32;      ///< the id of a shared leaderboard
    static constexpr std::size_t kLeaderboardRows = 50;         ///< rows one leaderboard request may ask for
    static constexpr std::size_t kPlayerKeyBytes = 16;          ///< the player key of a greeting
    static constexpr std::size_t kHostBytes = 253;              ///< a server's host name or address
    // What a car in the game can be: far beyond every track and every car, so no real state comes near them,
    // and small enough that whatever a receiver works out from a state (distances, interpolation, the physics)
    // stays a number.
    static constexpr float kWorldExtent = 100000.0f;    ///< (m) each coordinate of a position, either side of 0
    static constexpr float kMostSpeed = 1000.0f;        ///< (m/s) a linear velocity's length
    static constexpr float kMostSpin = 1000.0f;         ///< (rad/s) an angular velocity's length
    static constexpr float kRotationTolerance = 0.01f;  ///< how far a rotation's length may be from 1
};

/// Networked object ids are handed out by their owner: actor number * kViewIdsPerActor + a running number.
inline constexpr std::int32_t kViewIdsPerActor = 1000;
inline constexpr std::int32_t OwnerOfView(std::int32_t viewId) { return viewId / kViewIdsPerActor; }

/// Room sizes the server allows.
inline constexpr int kMinPlayersPerRoom = 2;
inline constexpr int kMaxPlayersPerRoom = 8;

/// Failure codes of room operations, as OperationFailed carries them.
enum FailureCode : std::int16_t {
    kRoomNameTaken = 1,
    kRoomFull = 2,
    kRoomClosed = 3,
    kRoomNotFound = 4,
    kNoOpenRoom = 5,
    kInvalidRequest = 6,  ///< out-of-range options, a name that is too long or empty, a reserved key
    kNotAllowed = 7,      ///< only the master, or only the owner, may do this
    kWrongState = 8,      ///< not in a room, already in one, not yet welcomed
    kServerFull = 9,
    kNameTaken = 10,      ///< the nickname is held by another player's key
};

/// Why the server refused or dropped a client, as Refused carries it.
enum class RefusalReason : std::uint8_t {
    ProtocolMismatch = 1,
    TooManyMalformed = 2,
    Flooding = 3,
    ServerClosing = 4,
    ServerFull = 5,
    NameTaken = 6,  ///< the greeting's nickname is held by another player's key
};

// --- Client to server ---------------------------------------------------------------------------------
/// The player's secret: a server gives each nickname to the first key that greets or renames itself with it, and
/// refuses the name to every other key from then on. Never logged, on either side.
using PlayerKeyBytes = std::array<std::uint8_t, Limits::kPlayerKeyBytes>;

struct Hello {
    std::uint32_t magic = kProtocolMagic;
    std::uint16_t version = kProtocolVersion;
    std::string nickname;
    PlayerKeyBytes playerKey{};
};
/// Refused with kNameTaken when another player's key holds the name; the connection keeps the name it had.
struct SetNickname { std::string nickname; };
struct JoinLobby {};
struct LeaveLobby {};
struct CreateRoom {
    std::string name;
    std::uint8_t maxPlayers = kMaxPlayersPerRoom;
    bool visible = true;
    bool open = true;
    std::uint32_t playerTtlMs = 0;  ///< how long a player who left as inactive keeps its place
    PropertyTable properties;
};
struct JoinRoom {
    std::string name;
    std::uint64_t rejoinToken = 0;  ///< non-zero: take back the inactive place this token was given with
};
struct JoinRandomRoom {};
struct LeaveRoom { bool becomeInactive = false; };
struct SetPlayerProperties {
    std::int32_t actor = 0;  ///< whose properties; the server allows only the sender's own
    PropertyTable changes;
};
struct SetRoomProperties {
    std::optional<bool> open;
    std::optional<bool> visible;
    PropertyTable changes;
};
struct LoadLevel { std::int32_t buildIndex = 0; };
struct Instantiate {
    std::int32_t viewId = 0;
    std::string path;
    engine::Vec3 position{0.0f};
    engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t level = -1;  ///< the scene the object belongs to; receivers hold it until they have loaded it
};
struct DestroyObject { std::int32_t viewId = 0; };
struct RaiseEvent {
    std::uint8_t code = 0;
    std::int32_t level = -1;  ///< -1: for any scene; else held until the receiver has loaded that scene
    PropertyTable content;
};
struct SendCarState { CarState state; };
/// A score for one of the server's shared leaderboards. The row is named by the nickname the server knows this
/// connection by; nothing in the message names the player.
struct SubmitScore {
    std::uint32_t request = 0;  ///< the client's number for it, echoed in ScoreSubmitted
    std::string leaderboard;    ///< 1..kLeaderboardIdBytes
    std::int64_t score = 0;     ///< 0 or more
};
/// Asks for the best `rows` of a shared leaderboard and the asker's own row; works outside any room.
struct RequestLeaderboard {
    std::uint32_t request = 0;  ///< echoed in LeaderboardPage
    std::string leaderboard;
    std::uint8_t rows = 10;     ///< 1..kLeaderboardRows
};

// --- Server to client ---------------------------------------------------------------------------------
struct Welcome { std::uint16_t version = kProtocolVersion; };
struct Refused {
    RefusalReason reason = RefusalReason::ProtocolMismatch;
    std::string message;
};
struct LobbyJoined {};
struct LobbyLeft {};
struct RoomListing {
    std::string name;
    bool open = true;
    bool visible = true;
    bool removedFromList = false;
    std::uint8_t playerCount = 0;
    std::uint8_t maxPlayers = 0;
    friend bool operator==(const RoomListing&, const RoomListing&) = default;
};
struct RoomList { std::vector<RoomListing> rooms; };
struct PlayerRecord {
    std::int32_t actor = 0;
    std::string nickname;
    bool inactive = false;
    std::int8_t number = -1;  ///< the player's number within the room, 0..7
    PropertyTable properties;
};
enum class Operation : std::uint8_t {
    CreateRoom = 1, JoinRoom, JoinRandomRoom, LeaveRoom, SetProperties, LoadLevel, Instantiate, Other, SetNickname
};
struct RoomJoined {
    bool created = false;  ///< the room was made by this request
    std::string name;
    std::uint8_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    std::uint32_t playerTtlMs = 0;
    std::int32_t localActor = 0;
    std::int32_t masterActor = 0;
    std::int32_t level = -1;  ///< the level the master loaded, -1 none yet
    std::uint64_t rejoinToken = 0;
    PropertyTable properties;
    std::vector<PlayerRecord> players;
};
struct OperationFailed {
    Operation operation = Operation::Other;
    std::int16_t code = 0;
    std::string message;
};
struct RoomLeft {};
struct PlayerEntered { PlayerRecord player; };
struct PlayerLeft {
    std::int32_t actor = 0;
    bool inactive = false;  ///< kept as inactive until its time to live runs out
};
struct MasterChanged { std::int32_t actor = 0; };
struct PlayerPropertiesChanged {
    std::int32_t actor = 0;
    PropertyTable changes;
};
struct NicknameChanged {
    std::int32_t actor = 0;
    std::string nickname;
};
struct RoomPropertiesChanged {
    std::optional<bool> open;
    std::optional<bool> visible;
    PropertyTable changes;
};
struct LevelLoaded { std::int32_t buildIndex = 0; };
struct PlayerNumber {
    std::int32_t actor = 0;
    std::int8_t number = -1;
};
struct PlayerNumbers { std::vector<PlayerNumber> numbers; };
struct ObjectInstantiated {
    std::int32_t owner = 0;
    Instantiate object;
};
struct ObjectDestroyed { std::int32_t viewId = 0; };
struct EventRaised {
    std::int32_t sender = 0;
    RaiseEvent event;
};
struct CarStateRelayed {
    std::int32_t sender = 0;
    CarState state;
};
struct ScoreSubmitted {
    std::uint32_t request = 0;
    bool stored = false;  ///< on the server's disk; false when it keeps no leaderboard or could not write it
};
struct LeaderboardRow {
    std::int32_t rank = 0;  ///< 1 for the best; equal scores rank by who reached them first
    std::string player;     ///< the nickname the score was submitted under
    std::int64_t score = 0;
    friend bool operator==(const LeaderboardRow&, const LeaderboardRow&) = default;
};
struct LeaderboardPage {
    std::uint32_t request = 0;
    bool available = false;  ///< false when the server keeps no leaderboard
    std::string leaderboard;
    std::vector<LeaderboardRow> rows;   ///< best first
    std::optional<LeaderboardRow> own;  ///< the asker's row, also when it lies below `rows`; none without a score
};
/// The answer to a JoinRoom for a room another server of the same directory hosts: the client connects there,
/// greets and asks for the room again. Sent only by servers that share a directory; added after the others, so
/// every older message keeps its type byte.
struct Redirected {
    std::string room;  ///< the room asked for
    std::string host;  ///< the other server's address, as its clients reach it
    std::uint16_t port = 0;
};

using ClientMessage = std::variant<Hello, SetNickname, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, JoinRandomRoom,
                                   LeaveRoom, SetPlayerProperties, SetRoomProperties, LoadLevel, Instantiate,
                                   DestroyObject, RaiseEvent, SendCarState, SubmitScore, RequestLeaderboard>;
using ServerMessage = std::variant<Welcome, Refused, LobbyJoined, LobbyLeft, RoomList, RoomJoined, OperationFailed,
                                   RoomLeft, PlayerEntered, PlayerLeft, MasterChanged, PlayerPropertiesChanged,
                                   NicknameChanged, RoomPropertiesChanged, LevelLoaded, PlayerNumbers,
                                   ObjectInstantiated, ObjectDestroyed, EventRaised, CarStateRelayed, ScoreSubmitted,
                                   LeaderboardPage, Redirected>;

/// Why a message did not decode; each kind is counted by the server.
enum class DecodeError : std::uint8_t {
    None,
    Empty,            ///< no bytes at all
    TooLarge,         ///< more bytes than a message of this direction may have
    UnknownType,      ///< the type byte names no message of this direction
    Truncated,        ///< the bytes end inside a field
    TrailingBytes,    ///< bytes left after the last field
    TextTooLong,      ///< a name, key, value or path over its limit, or an empty name
    InvalidText,      ///< not UTF-8, or a control character in a name
    TooManyEntries,   ///< more properties, players or rooms than a message may carry
    BadValueKind,     ///< a property value of no known kind
    NotFinite,        ///< NaN or infinity where a number is expected
    OutOfRange,       ///< a number outside its range: a negative score, a row count of 0 or over the cap, a
                      ///< position outside the world, a speed or spin beyond Limits, a rotation that is not
                      ///< one (not of length 1), an input beyond its travel
    Count
};
const char* DecodeErrorName(DecodeError error);

template <class Message>
struct Decoded {
    std::optional<Message> message;
    DecodeError error = DecodeError::None;
};

/// The bytes of one message; the result is at most the direction's limit only if the fields are within theirs.
std::vector<std::uint8_t> Encode(const ClientMessage& message);
std::vector<std::uint8_t> Encode(const ServerMessage& message);
Decoded<ClientMessage> DecodeClientMessage(std::span<const std::uint8_t> bytes);
Decoded<ServerMessage> DecodeServerMessage(std::span<const std::uint8_t> bytes);

/// The magic and the version of a greeting, read without decoding the rest: these two fields lead the greeting
/// in every protocol version, so a game of another version is told why even if its greeting has other fields.
struct GreetingHeader {
    std::uint32_t magic = 0;
    std::uint16_t version = 0;
};
std::optional<GreetingHeader> PeekGreeting(std::span<const std::uint8_t> bytes);

/// The channel a message travels on.
Channel ChannelOf(const ClientMessage& message);
Channel ChannelOf(const ServerMessage& message);

/// The bytes a property table takes in a message.
std::size_t EncodedSize(const PropertyTable& table);

/// Whether a name (nickname, room name) is acceptable: 1..kNameBytes bytes of UTF-8 without control characters.
bool IsValidName(std::string_view name);

}  // namespace multiplayer
