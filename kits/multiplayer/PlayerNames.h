#pragma once
// Which player key holds each nickname on a room server, known by its digest. The first key that claims a name keeps it, and every other
// key is refused it from then on, so a name cannot be taken over by a client that merely types it. With a
// leaderboard the names live in its file and outlast the server; without one, only as long as the server runs.
// A claim the file has not stored yet is held here meanwhile, so no other key gets the name in between.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "kits/multiplayer/PlayerKeyDigest.h"
#include "kits/multiplayer/ServerLeaderboard.h"

namespace multiplayer {

class PlayerNames {
public:
    enum class Claim : std::uint8_t {
        Held,   ///< the name is the key's, already or from now on (an empty name belongs to nobody and is always Held)
        Taken,  ///< another key holds it
        Busy,   ///< it could not be claimed now: too many writes wait for the file
    };

    explicit PlayerNames(ServerLeaderboard* leaderboard) : leaderboard(leaderboard) {}

    /// Claims the name for the key.
    Claim ClaimFor(const std::string& name, const KeyDigest& key);
    /// Takes the outcome of a write of the leaderboard; false when it was no claim's.
    bool Settle(const WrittenScore& written);

private:
    ServerLeaderboard* leaderboard;
    /// Without a file, every claim; with one, the claims whose writes have no outcome yet.
    std::unordered_map<std::string, KeyDigest> held;
    std::map<std::uint64_t, std::string> waiting;  ///< the names of claims on their way to the file, by ticket
};

}  // namespace multiplayer
