#pragma once
// Where the room server keeps the list of rooms the lobby shows and the names that are taken. The server
// owns its rooms; the directory only knows their listings, so a directory shared by several servers can
// stand in for this one without the room rules changing. A shared directory may list rooms other servers host
// (ServerOf names the server), and may need a moment to tell whether a name is free: such a claim waits, and
// TakeSettledClaims hands its outcome back.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kits/multiplayer/Protocol.h"

namespace multiplayer {

/// Where the clients of a room server reach it.
struct ServerAddress {
    std::string host;
    std::uint16_t port = 0;
};

class RoomDirectory {
public:
    enum class Claim : std::uint8_t {
        Claimed,      ///< the name is this server's
        Taken,        ///< a room of that name exists
        Waiting,      ///< asked for; TakeSettledClaims tells how it went
        Unavailable,  ///< the directory cannot tell now whether the name is free
    };
    struct SettledClaim {
        std::string name;
        bool claimed = false;
        bool reachable = true;  ///< false: not claimed because the directory could not be reached
    };

    virtual ~RoomDirectory() = default;
    /// Takes a room name for a new room.
    virtual Claim ClaimName(const std::string& name) = 0;
    /// The outcomes of claims that waited, since the last call.
    virtual std::vector<SettledClaim> TakeSettledClaims() = 0;
    /// Adds or replaces the listing of a claimed room.
    virtual void Publish(const RoomListing& listing) = 0;
    /// The room is gone, or its waiting claim is no longer wanted; its name is free again.
    virtual void Withdraw(const std::string& name) = 0;
    /// Every listed room, by name.
    virtual std::vector<RoomListing> Listings() const = 0;
    virtual std::optional<RoomListing> Find(const std::string& name) const = 0;
    /// The server that hosts the room, when that is another one.
    virtual std::optional<ServerAddress> ServerOf(const std::string& name) const = 0;
};

/// The directory of one server, in its memory.
class InMemoryRoomDirectory final : public RoomDirectory {
public:
    Claim ClaimName(const std::string& name) override;
    std::vector<SettledClaim> TakeSettledClaims() override { return {}; }
    void Publish(const RoomListing& listing) override;
    void Withdraw(const std::string& name) override;
    std::vector<RoomListing> Listings() const override;
    std::optional<RoomListing> Find(const std::string& name) const override;
    std::optional<ServerAddress> ServerOf(const std::string&) const override { return std::nullopt; }

private:
    std::map<std::string, RoomListing> rooms;
};

}  // namespace multiplayer
