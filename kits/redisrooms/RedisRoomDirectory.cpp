#include "kits/redisrooms/RedisRoomDirectory.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"

namespace redisrooms {
namespace {

using multiplayer::RoomListing;
using multiplayer::ServerAddress;

constexpr const char* kTag = "directory";
const std::string kRoomsKey = "countersteer:rooms";       // a set of every listed room's name
const std::string kRoomKeyPrefix = "countersteer:room:";  // + name: the room's entry, with its time to live
constexpr std::uint64_t kRoundMs = 50;

// An entry is "host:port\nopen\nvisible\nplayers\nmost players"; it begins with its server, so only that server
// changes or removes it.
const std::string kClaim = R"(
if redis.call('SET', KEYS[1], ARGV[1], 'NX', 'PX', ARGV[2]) then
  redis.call('SADD', KEYS[2], ARGV[3])
  return 1
end
return 0
)";
const std::string kPublish = R"(
local entry = redis.call('GET', KEYS[1])
if entry and string.sub(entry, 1, string.len(ARGV[4])) ~= ARGV[4] then return 0 end
redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2])
redis.call('SADD', KEYS[2], ARGV[3])
return 1
)";
const std::string kWithdraw = R"(
local entry = redis.call('GET', KEYS[1])
if entry and string.sub(entry, 1, string.len(ARGV[2])) == ARGV[2] then redis.call('DEL', KEYS[1]) end
if redis.call('EXISTS', KEYS[1]) == 0 then redis.call('SREM', KEYS[2], ARGV[1]) end
return 1
)";
// Every entry still alive, name and entry by turns; the names of entries whose time ran out leave the set.
const std::string kReadAll = R"(
local out = {}
for _, name in ipairs(redis.call('SMEMBERS', KEYS[1])) do
  local entry = redis.call('GET', ARGV[1] .. name)
  if entry then
    out[#out + 1] = name
    out[#out + 1] = entry
  else
    redis.call('SREM', KEYS[1], name)
  end
end
return out
)";
enum Script : std::size_t { kClaimScript, kPublishScript, kWithdrawScript, kReadAllScript };

std::string Entry(const std::string& owner, const RoomListing& listing) {
    return owner + (listing.open ? "1" : "0") + "\n" + (listing.visible ? "1" : "0") + "\n" +
           std::to_string(listing.playerCount) + "\n" + std::to_string(listing.maxPlayers);
}

template <class Number>
bool Whole(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

/// The server and listing of an entry; nothing when it is not one a server wrote.
std::optional<std::pair<ServerAddress, RoomListing>> ParseEntry(const std::string& name, std::string_view entry) {
    if (!multiplayer::IsValidName(name)) return std::nullopt;
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t end = entry.find('\n', at);
        fields.push_back(entry.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    if (fields.size() != 5) return std::nullopt;
    ServerAddress server;
    const std::size_t colon = fields[0].rfind(':');
    unsigned port = 0, players = 0, most = 0;
    if (colon == std::string_view::npos || colon == 0 || !Whole(fields[0].substr(colon + 1), port) || port == 0 ||
        port > 65535 || !Whole(fields[3], players) || !Whole(fields[4], most) ||
        most > multiplayer::kMaxPlayersPerRoom || players > most || (fields[1] != "0" && fields[1] != "1") ||
        (fields[2] != "0" && fields[2] != "1"))
        return std::nullopt;
    server.host = std::string(fields[0].substr(0, colon));
    server.port = static_cast<std::uint16_t>(port);
    RoomListing listing{name,
                        fields[1] == "1",
                        fields[2] == "1",
                        false,
                        static_cast<std::uint8_t>(players),
                        static_cast<std::uint8_t>(most)};
    return std::make_pair(std::move(server), std::move(listing));
}

}  // namespace

RedisRoomDirectory::RedisRoomDirectory(const RedisAddress& address, ServerAddress self, DirectoryTimes times,
                                       std::function<void()> answered)
    : answered(std::move(answered)),
      link(address, {kClaim, kPublish, kWithdraw, kReadAll}),
      self(std::move(self)),
      owner(this->self.host + ":" + std::to_string(this->self.port) + "\n"),
      times(times),
      worker([this] { Run(); }) {}

RedisRoomDirectory::~RedisRoomDirectory() {
    {
        std::lock_guard lock(mutex);
        for (const auto& [name, room] : own) withdrawn.push_back(name);
        own.clear();
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

multiplayer::RoomDirectory::Claim RedisRoomDirectory::ClaimName(const std::string& name) {
    std::lock_guard lock(mutex);
    if (own.count(name) || claiming.count(name) || others.count(name)) return Claim::Taken;
    if (!reachable) return Claim::Unavailable;
    claiming.insert(name);
    wake.notify_all();
    return Claim::Waiting;
}

std::vector<multiplayer::RoomDirectory::SettledClaim> RedisRoomDirectory::TakeSettledClaims() {
    std::lock_guard lock(mutex);
    return std::exchange(settled, {});
}

void RedisRoomDirectory::Publish(const RoomListing& listing) {
    std::lock_guard lock(mutex);
    const auto it = own.find(listing.name);
    if (it == own.end()) return;
    OwnRoom& room = it->second;
    room.listing = listing;
    // A room is listed elsewhere as soon as it is there; its changes go out with the heartbeat.
    if (!std::exchange(room.published, true)) room.writeNow = true;
}

void RedisRoomDirectory::Withdraw(const std::string& name) {
    std::lock_guard lock(mutex);
    own.erase(name);
    withdrawn.push_back(name);
    wake.notify_all();
}

std::vector<RoomListing> RedisRoomDirectory::Listings() const {
    std::lock_guard lock(mutex);
    std::vector<RoomListing> all;
    all.reserve(own.size() + others.size());
    for (const auto& [name, room] : own) all.push_back(room.listing);
    for (const auto& [name, room] : others)
        if (!own.count(name)) all.push_back(room.listing);
    return all;
}

std::optional<RoomListing> RedisRoomDirectory::Find(const std::string& name) const {
    std::lock_guard lock(mutex);
    if (const auto it = own.find(name); it != own.end()) return it->second.listing;
    if (const auto it = others.find(name); it != others.end()) return it->second.listing;
    return std::nullopt;
}

std::optional<ServerAddress> RedisRoomDirectory::ServerOf(const std::string& name) const {
    std::lock_guard lock(mutex);
    if (own.count(name)) return std::nullopt;
    if (const auto it = others.find(name); it != others.end()) return it->second.server;
    return std::nullopt;
}

DirectoryStats RedisRoomDirectory::Stats() const {
    std::lock_guard lock(mutex);
    DirectoryStats copy = stats;
    copy.otherRooms = others.size();
    return copy;
}

bool RedisRoomDirectory::Reachable() const {
    std::lock_guard lock(mutex);
    return reachable;
}

void RedisRoomDirectory::Run() {
    LinkKeeper keeper(link, "the room directory", "only this server's rooms are listed and no room can be created");
    for (;;) {
        {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(kRoundMs), [&] { return stopping; });
            if (stopping && (withdrawn.empty() || !reachable)) return;
        }
        const std::uint64_t now = SteadyMs();
        const bool up = keeper.Up(now);
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            if (!up && reachable) {
                // Nothing is known of the other servers now; claims that waited are refused.
                reachable = false;
                others.clear();
                for (const std::string& name : claiming) settled.push_back({name, false, false});
                claiming.clear();
            }
            if (up && !reachable) {
                reachable = true;
                // Redis may have lost the entries meanwhile: every room is written again.
                for (auto& [name, room] : own) room.writeNow = true;
            }
            stop = stopping;
        }
        if (!up) {
            if (stop) return;
            continue;
        }
        std::string error;
        if (!Round(now, error)) keeper.Lost(error);
        // Only settled claims need the loop at once; listings wait for its next lobby update.
        bool claimsSettled = false;
        {
            std::lock_guard lock(mutex);
            claimsSettled = !settled.empty();
        }
        if (claimsSettled && answered) answered();
        if (stop) return;
    }
}

bool RedisRoomDirectory::Round(std::uint64_t nowMs, std::string& error) {
    std::vector<std::string> claims, withdrawals;
    std::vector<RoomListing> due;
    bool read = false;
    {
        std::lock_guard lock(mutex);
        claims.assign(claiming.begin(), claiming.end());
        withdrawals = std::exchange(withdrawn, {});
        // A room is written once a heartbeat, whatever changed meanwhile, so its time to live never runs out while
        // the server lives and the directory takes one write per room and heartbeat.
        for (auto& [name, room] : own) {
            if (room.writeNow || nowMs >= room.writtenAtMs + times.heartbeatMs) {
                due.push_back(room.listing);
                room.writeNow = false;
                room.writtenAtMs = nowMs;
            }
        }
        read = nowMs >= lastReadMs + times.readEveryMs;
    }
    const std::string ttl = std::to_string(times.roomTtlMs);
    std::vector<RedisCommand> commands;
    // Withdrawals first: a name given up and claimed again in the same round is free for the claim.
    for (const std::string& name : withdrawals)
        commands.push_back(link.Script(kWithdrawScript, {kRoomKeyPrefix + name, kRoomsKey}, {name, owner}));
    for (const std::string& name : claims) {
        RoomListing unlisted{name, false, false, false, 0, 0};
        commands.push_back(
            link.Script(kClaimScript, {kRoomKeyPrefix + name, kRoomsKey}, {Entry(owner, unlisted), ttl, name}));
    }
    for (const RoomListing& listing : due)
        commands.push_back(link.Script(kPublishScript, {kRoomKeyPrefix + listing.name, kRoomsKey},
                                       {Entry(owner, listing), ttl, listing.name, owner}));
    if (read) commands.push_back(link.Script(kReadAllScript, {kRoomsKey}, {kRoomKeyPrefix}));
    if (commands.empty()) return true;
    const auto replies = link.Run(commands, error);
    std::lock_guard lock(mutex);
    if (!replies) {
        // What was not written is written again once Redis is back; the names asked for are refused meanwhile.
        withdrawn.insert(withdrawn.end(), withdrawals.begin(), withdrawals.end());
        return false;
    }
    stats.writes += claims.size() + withdrawals.size() + due.size();
    std::size_t at = withdrawals.size();
    for (const std::string& name : claims) {
        const RedisReply& reply = (*replies)[at++];
        const bool claimed = reply.type == RedisReply::Type::Integer && reply.integer == 1;
        if (reply.type == RedisReply::Type::Error)
            engine::Log::Warning(kTag, "Redis refused a room's claim: " + reply.text);
        claiming.erase(name);
        settled.push_back({name, claimed});
        if (claimed) own[name] = OwnRoom{{name, false, false, false, 0, 0}, false, false, nowMs};
    }
    for (const RoomListing& listing : due) {
        const RedisReply& reply = (*replies)[at++];
        if (reply.type == RedisReply::Type::Integer && reply.integer == 0)
            engine::Log::Warning(kTag, "the room \"" + listing.name +
                                           "\" is listed by another server now (its entry ran out while Redis was out "
                                           "of reach); it goes on here, unlisted elsewhere");
    }
    if (read) {
        lastReadMs = nowMs;
        ++stats.reads;
        const RedisReply& reply = (*replies)[at++];
        others.clear();
        for (std::size_t i = 0; i + 1 < reply.elements.size(); i += 2) {
            const std::string& name = reply.elements[i].text;
            if (own.count(name)) continue;
            if (auto parsed = ParseEntry(name, reply.elements[i + 1].text);
                parsed && !(parsed->first.host == self.host && parsed->first.port == self.port))
                others[name] = {std::move(parsed->second), std::move(parsed->first)};
        }
    }
    return true;
}

}  // namespace redisrooms
