#pragma once
// Where the room server keeps the list of rooms the lobby shows and the names that are taken. The server
// owns its rooms; the directory only knows their listings, so a directory shared by several servers can
// stand in for this one without the room rules changing.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kits/multiplayer/Protocol.h"

namespace multiplayer {

class RoomDirectory {
public:
    virtual ~RoomDirectory() = default;
    /// Takes a room name for a new room; false when a room of that name exists.
    virtual bool Claim(const std::string& name) = 0;
    /// Adds or replaces the listing of a claimed room.
    virtual void Publish(const RoomListing& listing) = 0;
    /// The room is gone; its name is free again.
    virtual void Withdraw(const std::string& name) = 0;
    /// Every listed room, by name.
    virtual std::vector<RoomListing> Listings() const = 0;
    virtual std::optional<RoomListing> Find(const std::string& name) const = 0;
};

/// The directory of one server, in its memory.
class InMemoryRoomDirectory final : public RoomDirectory {
public:
    bool Claim(const std::string& name) override;
    void Publish(const RoomListing& listing) override;
    void Withdraw(const std::string& name) override;
    std::vector<RoomListing> Listings() const override;
    std::optional<RoomListing> Find(const std::string& name) const override;

private:
    std::map<std::string, RoomListing> rooms;
};

}  // namespace multiplayer
