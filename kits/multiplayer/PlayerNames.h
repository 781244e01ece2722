#pragma once
// Which player key holds each nickname on a room server, known by its digest. The first key that claims a name keeps it, and every other
// key is refused it from then on, so a name cannot be taken over by a client that merely types it. With a
// leaderboard the names live in its store and outlast the server; without one, only as long as the server runs.
// A claim the store has not stored yet is held here meanwhile, so no other key gets the name in between. A store
// that cannot tell at once who holds a name (one shared by several servers) settles the claim itself: the claim
// waits, and whoever asked hears the outcome when Settle takes it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "kits/multiplayer/PlayerKeyDigest.h"
#include "kits/multiplayer/SharedBoard.h"

namespace multiplayer {

class PlayerNames {
public:
    enum class Claim : std::uint8_t {
        Held,     ///< the name is the key's, already or from now on (an empty name belongs to nobody and is always Held)
        Taken,    ///< another key holds it
        Busy,     ///< it could not be claimed now: too many writes wait for the store
        Waiting,  ///< the store decides; the claim's ticket comes with it
    };
    struct Answer {
        Claim claim = Claim::Held;
        std::uint64_t ticket = 0;  ///< of a Waiting claim
    };

    explicit PlayerNames(SharedBoard* leaderboard) : leaderboard(leaderboard) {}

    /// Claims the name for the key.
    Answer ClaimFor(const std::string& name, const KeyDigest& key);
    /// Takes the outcome of a write of the leaderboard; nothing when it was no claim's, else whether the name is
    /// now the claiming key's.
    std::optional<bool> Settle(const WrittenScore& written);

private:
    SharedBoard* leaderboard;
    /// Without a store, every claim; with one, the claims whose writes have no outcome yet and that were known free.
    std::unordered_map<std::string, KeyDigest> held;
    std::map<std::uint64_t, std::string> waiting;  ///< the names of claims on their way to the store, by ticket
};

}  // namespace multiplayer
