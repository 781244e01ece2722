#pragma once
// What the room client refuses of a room server's messages: the numbers a server keeping its own rules never
// sends (actors, players' numbers, levels, room sizes, view ids outside their owner's block, scores below 0) and
// the messages
// that would take this client's own objects from it. The decoder has already checked lengths and encodings;
// these checks are the server's rules seen from the other end, so a hostile or broken server cannot make the
// game show, score or save what no player did.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "kits/multiplayer/Protocol.h"

namespace multiplayer {

/// The kinds of message the client refuses; each is warned about once, however many arrive.
enum class ServerFault : std::uint8_t {
    ActorOutOfRange,        ///< an actor number below 1, or one whose view ids would not fit
    PlayerNumberOutOfRange, ///< a player's number outside -1..7
    LevelOutOfRange,        ///< a level below -1, or a level load below 0
    RoomSizeOutOfRange,     ///< a room for fewer than 2 or more than 8 players, or more players than it holds
    ForeignViewId,          ///< an object outside its owner's view ids, or a car state from another than its owner
    OwnObjectClaimed,       ///< a message that would replace, remove or move an object this client owns
    ViewIdTaken,            ///< a second object under a view id already shown
    ScoreOutOfRange,        ///< a player's score or a finish's points below 0
    Count
};
const char* ServerFaultName(ServerFault fault);

/// The highest actor number whose block of view ids fits the protocol's 32-bit ids.
inline constexpr std::int32_t kMaxActorNumber =
    (std::numeric_limits<std::int32_t>::max() - (kViewIdsPerActor - 1)) / kViewIdsPerActor;

/// The first of the server's ranges the message breaks; none when it keeps them all. Needs nothing but the
/// message: what depends on the room (whose objects are whose) is the replication's to check.
std::optional<ServerFault> RangeFault(const ServerMessage& message);

/// Counts the refused messages of each kind and warns at the first of a kind, so a server sending thousands
/// of them does not flood the log.
class ServerFaultLog {
public:
    void Refused(ServerFault fault);
    int Count(ServerFault fault) const { return counts[static_cast<std::size_t>(fault)]; }
    /// A new connection may be to another server: each kind is warned about again.
    void Reset() { counts = {}; }

private:
    std::array<int, static_cast<std::size_t>(ServerFault::Count)> counts{};
};

}  // namespace multiplayer
