#pragma once
// The room directory in a Redis several room servers share. Each server writes its rooms' listings there under
// its own address with a time to live, refreshed by a heartbeat, and reads every server's back a few times a
// second; the lobby lists them all, and a join of a room another server hosts is answered with that server's
// address. A server that dies stops refreshing, and its rooms leave the directory when their time runs out. Room
// names are claimed in Redis, so a name is taken once across every server.
//
// All of the talking is a worker thread's: the server's own thread only reads and changes what the worker holds.
// While Redis is out of reach the server's own rooms go on and are still listed to its own lobby, the others'
// are not, new names cannot be claimed, and the worker writes every room back once Redis is there again.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "kits/multiplayer/RoomDirectory.h"
#include "kits/redisrooms/RedisLink.h"

namespace redisrooms {

struct DirectoryTimes {
    std::uint32_t roomTtlMs = 3000;    ///< (ms) a room not refreshed for this long leaves the directory
    std::uint32_t heartbeatMs = 1000;  ///< (ms) a room is written at most once in this time, and at least
    std::uint32_t readEveryMs = 250;   ///< (ms) how often the other servers' rooms are read
};

struct DirectoryStats {
    std::uint64_t writes = 0;  ///< room claims, listings and withdrawals written to Redis
    std::uint64_t reads = 0;   ///< reads of the whole directory
    std::size_t otherRooms = 0;
};

class RedisRoomDirectory final : public multiplayer::RoomDirectory {
public:
    /// `self` is where this server's clients reach it: the address a redirect to it names. `answered` is called
    /// from the worker whenever claims are settled (to wake the server's loop).
    RedisRoomDirectory(const RedisAddress& address, multiplayer::ServerAddress self, DirectoryTimes times = {},
                       std::function<void()> answered = {});
    /// Takes this server's rooms out of the directory (while Redis answers), then ends the worker.
    ~RedisRoomDirectory() override;

    /// Waiting while Redis answers, so the name is claimed there; Unavailable at once when Redis is out of reach,
    /// since no name can be known free then.
    Claim ClaimName(const std::string& name) override;
    std::vector<SettledClaim> TakeSettledClaims() override;
    void Publish(const multiplayer::RoomListing& listing) override;
    void Withdraw(const std::string& name) override;
    std::vector<multiplayer::RoomListing> Listings() const override;
    std::optional<multiplayer::RoomListing> Find(const std::string& name) const override;
    std::optional<multiplayer::ServerAddress> ServerOf(const std::string& name) const override;

    DirectoryStats Stats() const;
    /// Whether the worker's last word from Redis was an answer.
    bool Reachable() const;

private:
    struct OwnRoom {
        multiplayer::RoomListing listing;
        bool published = false;  ///< the server published it since the claim
        bool writeNow = false;   ///< its first listing, or Redis came back: written without waiting for the heartbeat
        std::uint64_t writtenAtMs = 0;
    };
    struct OtherRoom {
        multiplayer::RoomListing listing;
        multiplayer::ServerAddress server;
    };
    void Run();
    /// One round: claims, withdrawals, listings due, and the read when due; false when Redis broke off.
    bool Round(std::uint64_t nowMs, std::string& error);

    const std::function<void()> answered;
    RedisLink link;
    const multiplayer::ServerAddress self;
    const std::string owner;  ///< "host:port\n", how this server's entries begin
    const DirectoryTimes times;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::map<std::string, OwnRoom> own;  ///< this server's rooms, by name
    std::set<std::string> claiming;      ///< names asked of Redis for rooms being made
    std::vector<std::string> withdrawn;  ///< names to take out of Redis
    std::vector<SettledClaim> settled;
    std::map<std::string, OtherRoom> others;  ///< the other servers' rooms as last read
    std::uint64_t lastReadMs = 0;
    bool reachable = true;
    bool stopping = false;
    DirectoryStats stats;
    std::thread worker;  ///< last, so that it starts with everything above in place
};

}  // namespace redisrooms
