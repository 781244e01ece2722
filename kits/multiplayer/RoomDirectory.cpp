/*
 * Keeps one map entry per room name, first as a claim's placeholder, then as the published
 * listing, until withdrawn.
 */
#include "kits/multiplayer/RoomDirectory.h"

namespace multiplayer {

RoomDirectory::Claim InMemoryRoomDirectory::ClaimName(const std::string& name) {
    RoomListing listing;
    listing.name = name;
    listing.open = false;  // not joinable until the server publishes it
    listing.visible = false;
    // An existing entry stays untouched by emplace, so a second claim cannot overwrite a live
    // room's listing.
    return rooms.emplace(name, listing).second ? Claim::Claimed : Claim::Taken;
}

void InMemoryRoomDirectory::Publish(const RoomListing& listing) { rooms.insert_or_assign(listing.name, listing); }

void InMemoryRoomDirectory::Withdraw(const std::string& name) { rooms.erase(name); }

// Returns copies in name order, including claimed names not yet published, which show as neither
// open nor visible.
std::vector<RoomListing> InMemoryRoomDirectory::Listings() const {
    std::vector<RoomListing> all;
    all.reserve(rooms.size());
    for (const auto& [name, listing] : rooms) all.push_back(listing);
    return all;
}

std::optional<RoomListing> InMemoryRoomDirectory::Find(const std::string& name) const {
    const auto it = rooms.find(name);
    if (it == rooms.end()) return std::nullopt;
    return it->second;
}

}  // namespace multiplayer
