/*
 * Tests each decoded server message against fixed numeric ranges, and counts and logs the
 * refusals. RangeFault dispatches on the message's type to a Check overload, which returns the
 * first broken range or an empty Fault. These checks use only the message and keep no state. The
 * one state here is the counter array in ServerFaultLog, which Refused updates to warn once per
 * kind.
 */
#include "kits/multiplayer/ServerMessageChecks.h"

#include <string>

#include "engine/core/Log.h"
#include "kits/multiplayer/ProtocolNames.h"

namespace multiplayer {
namespace {
constexpr const char* kTag = "online";

using Fault = std::optional<ServerFault>;

// The server numbers actors from 1 on; 0 means "nobody" and is never sent as someone.
bool IsActor(std::int32_t actor) { return actor >= 1 && actor <= kMaxActorNumber; }
// The server hands out 0..7 and -1 while a full room has no number left.
bool IsPlayerNumber(std::int8_t number) { return number >= -1 && number < kMaxPlayersPerRoom; }
// -1: no scene, or for any scene.
bool IsLevelOrNone(std::int32_t level) { return level >= -1; }
// The server's own check of an Instantiate: the owner's block, never its first id.
bool IsUnderOwner(std::int32_t viewId, std::int32_t owner) {
    // A remainder of 0 marks the first id of a block, so view id 0 fails here whatever owner it
    // maps to.
    return OwnerOfView(viewId) == owner && viewId % kViewIdsPerActor != 0;
}

// The server takes scores of 0 up to its own highest; what that is, is the server's setting.
bool IsScore(std::int32_t score) { return score >= 0; }
bool HoldsScores(const PropertyTable& properties) { return IsScore(PropertyInt(properties, kScoreKey)); }

// Shared by RoomJoined, once per listed player, and PlayerEntered, so both hold a player to the
// same ranges.
Fault Check(const PlayerRecord& record) {
    if (!IsActor(record.actor)) return ServerFault::ActorOutOfRange;
    if (!IsPlayerNumber(record.number)) return ServerFault::PlayerNumberOutOfRange;
    if (!HoldsScores(record.properties)) return ServerFault::ScoreOutOfRange;
    return std::nullopt;
}

Fault Check(const RoomJoined& m) {
    if (!IsActor(m.localActor) || !IsActor(m.masterActor)) return ServerFault::ActorOutOfRange;
    if (!IsLevelOrNone(m.level)) return ServerFault::LevelOutOfRange;
    // Both bounds of maxPlayers are tested before the list is walked, so the loop below sees at
    // most kMaxPlayersPerRoom records. A room for 4 that lists 5 players fails on the last
    // condition.
    if (m.maxPlayers < kMinPlayersPerRoom || m.maxPlayers > kMaxPlayersPerRoom || m.players.size() > m.maxPlayers)
        return ServerFault::RoomSizeOutOfRange;
    // The condition tests whether the optional holds a value, not which fault it is, so
    // ActorOutOfRange counts although its enum value is 0.
    for (const PlayerRecord& record : m.players)
        if (const Fault fault = Check(record)) return fault;
    return std::nullopt;
}
Fault Check(const PlayerEntered& m) { return Check(m.player); }
Fault Check(const PlayerLeft& m) { return IsActor(m.actor) ? Fault() : ServerFault::ActorOutOfRange; }
Fault Check(const MasterChanged& m) { return IsActor(m.actor) ? Fault() : ServerFault::ActorOutOfRange; }
Fault Check(const PlayerPropertiesChanged& m) {
    if (!IsActor(m.actor)) return ServerFault::ActorOutOfRange;
    return HoldsScores(m.changes) ? Fault() : ServerFault::ScoreOutOfRange;
}
Fault Check(const NicknameChanged& m) { return IsActor(m.actor) ? Fault() : ServerFault::ActorOutOfRange; }
// Stricter than IsLevelOrNone: -1 can stand for no scene elsewhere, but a load has to name a real
// one.
Fault Check(const LevelLoaded& m) { return m.buildIndex >= 0 ? Fault() : ServerFault::LevelOutOfRange; }
Fault Check(const PlayerNumbers& m) {
    for (const PlayerNumber& entry : m.numbers) {
        if (!IsActor(entry.actor)) return ServerFault::ActorOutOfRange;
        if (!IsPlayerNumber(entry.number)) return ServerFault::PlayerNumberOutOfRange;
    }
    return std::nullopt;
}
Fault Check(const ObjectInstantiated& m) {
    if (!IsActor(m.owner)) return ServerFault::ActorOutOfRange;
    if (!IsLevelOrNone(m.object.level)) return ServerFault::LevelOutOfRange;
    if (!IsUnderOwner(m.object.viewId, m.owner)) return ServerFault::ForeignViewId;
    return std::nullopt;
}
Fault Check(const EventRaised& m) {
    if (!IsActor(m.sender)) return ServerFault::ActorOutOfRange;
    if (!IsLevelOrNone(m.event.level)) return ServerFault::LevelOutOfRange;
    // The code is compared first, so the content of other events is never read for points.
    if (m.event.code == kFinishEventCode && !IsScore(PropertyInt(m.event.content, kFinishPointsKey)))
        return ServerFault::ScoreOutOfRange;
    return std::nullopt;
}
// The view id must lie in the sender's own block, so a state relayed from actor 2 for an object of
// actor 3 is refused.
Fault Check(const CarStateRelayed& m) {
    if (!IsActor(m.sender)) return ServerFault::ActorOutOfRange;
    return IsUnderOwner(m.state.viewId, m.sender) ? Fault() : ServerFault::ForeignViewId;
}
// The rest carry no actor, number or level.
template <class Message>
Fault Check(const Message&) {
    return std::nullopt;
}
}  // namespace

const char* ServerFaultName(ServerFault fault) {
    switch (fault) {
        case ServerFault::ActorOutOfRange: return "an actor number out of range";
        case ServerFault::PlayerNumberOutOfRange: return "a player number out of range";
        case ServerFault::LevelOutOfRange: return "a level out of range";
        case ServerFault::RoomSizeOutOfRange: return "a room size out of range";
        case ServerFault::ForeignViewId: return "an object or car state under another player's view id";
        case ServerFault::OwnObjectClaimed: return "a claim on an object this client owns";
        case ServerFault::ViewIdTaken: return "a second object under a view id in use";
        case ServerFault::ScoreOutOfRange: return "a score below 0";
        case ServerFault::Count: break;
    }
    return "?";
}

// std::visit needs one return type for all alternatives, so each Check returns Fault.
std::optional<ServerFault> RangeFault(const ServerMessage& message) {
    return std::visit([](const auto& m) { return Check(m); }, message);
}

void ServerFaultLog::Refused(ServerFault fault) {
    // The count rises even when nothing is logged: the first refusal sees 0 and warns, the second
    // sees 1 and returns. The fault must be a real kind, as Count would index one past the array.
    if (counts[static_cast<std::size_t>(fault)]++ > 0) return;
    engine::Log::Warning(kTag, std::string("refused a message from the room server: ") + ServerFaultName(fault) +
                                   " (more of the kind are refused without a word)");
}

}  // namespace multiplayer
