#pragma once
// What the room server asks of its shared leaderboards, wherever they are kept: the server's own SQLite file, or
// a store several servers share. Scores and claims of names are queued and their outcomes handed back once stored;
// pages are asked for and handed back once read, which a store on the server's own disk does at once. Nothing
// here waits on the network, so the server's loop never does.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kits/multiplayer/PlayerKeyDigest.h"
#include "kits/multiplayer/ServerLeaderboardTables.h"
#include "kits/multiplayer/ServerLeaderboardWriter.h"

namespace multiplayer {

/// Who holds a nickname, as far as the board can tell without waiting.
struct NameOwner {
    enum class Known : std::uint8_t {
        Held,     ///< `key` holds it
        Free,     ///< no key holds it
        Unknown,  ///< the store has to be asked: a claim settles it
    };
    Known known = Known::Unknown;
    KeyDigest key{};
};

/// A page read for a request AskPage took.
struct PageRead {
    std::uint64_t ticket = 0;
    bool available = false;  ///< false when the store could not be read
    BoardPage page;
};

class SharedBoard {
public:
    virtual ~SharedBoard() = default;
    /// Queues one score of the named player; its ticket, whose outcome TakeWritten hands back, or nothing (logged)
    /// when the score is negative or too many wait.
    virtual std::optional<std::uint64_t> QueueScore(const std::string& leaderboardId, const std::string& player,
                                                    std::int64_t score) = 0;
    /// Queues a claim of the nickname for the key: stored when the name is the key's, already or from now on, and
    /// refused when another key holds it. Its ticket, or nothing (logged) when too many wait.
    virtual std::optional<std::uint64_t> QueueNameClaim(const std::string& name, const KeyDigest& key) = 0;
    virtual NameOwner OwnerOf(const std::string& name) const = 0;
    /// The outcomes of queued scores and claims that came in since the last call, in the order queued.
    virtual std::vector<WrittenScore> TakeWritten() = 0;
    /// Waits until every score queued so far has an outcome, or the store is out of reach.
    virtual void WaitForWrites() = 0;

    /// Asks for the best `rows` players and, when `player` is given, that player's own row, from one state of the
    /// board; a ticket TakePages hands the page back under.
    virtual std::uint64_t AskPage(const std::string& leaderboardId, std::size_t rows, const std::string* player) = 0;
    /// The pages read since the last call.
    virtual std::vector<PageRead> TakePages() = 0;
};

}  // namespace multiplayer
