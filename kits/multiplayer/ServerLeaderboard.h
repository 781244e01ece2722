#pragma once
// The room server's shared leaderboards, in an SQLite file of the server's own: each player's best per board
// (equal scores ranked by who reached them first), a player known by the nickname of the connection that
// submitted, and which player key holds each nickname. Scores and claims of names are stored by a writer thread,
// many to a synced transaction, and count as stored only once on disk; the boards and the names are read on the
// caller's thread, from what is on disk.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kits/multiplayer/Protocol.h"
#include "kits/multiplayer/ServerLeaderboardTables.h"
#include "kits/multiplayer/SharedBoard.h"
#include "kits/multiplayer/ServerLeaderboardWriter.h"

namespace multiplayer {

class ServerLeaderboard final : public SharedBoard {
public:
    /// Scores that may wait for the writer at once; more are refused until it catches up.
    static constexpr std::size_t kMostWaiting = 8192;

    /// Opens (and creates) the file; nullptr, with the reason logged, when it cannot be opened or written.
    static std::unique_ptr<ServerLeaderboard> Open(const std::filesystem::path& path);
    /// Stores what still waits before it closes the file.
    ~ServerLeaderboard() override;

    /// Queues one score of the named player for the writer; its ticket, whose outcome TakeWritten hands back,
    /// or nothing (logged) when the score is negative or too many wait.
    std::optional<std::uint64_t> Queue(const std::string& leaderboardId, const std::string& player, std::int64_t score);
    /// Queues a claim of the nickname for the key (stored when the name is the key's, already or from now on); its
    /// ticket, or nothing (logged) when too many wait.
    std::optional<std::uint64_t> QueueClaim(const std::string& name, const KeyDigest& key);
    /// The key that holds the nickname on disk; nothing while none does.
    std::optional<KeyDigest> KeyOf(const std::string& name) const;
    /// The outcomes of queued scores and claims that came in since the last call, in the order queued.
    std::vector<WrittenScore> TakeWritten() override;
    /// Waits until every score queued so far has an outcome.
    void WaitForWrites() override;

    /// Stores one score and waits for it; false (logged) when the file refused it or the score is negative.
    bool Submit(const std::string& leaderboardId, const std::string& player, std::int64_t score);
    /// The best `rows` players of a board, best first.
    std::vector<LeaderboardRow> Top(const std::string& leaderboardId, std::size_t rows) const;
    /// The player's own row, wherever it ranks.
    std::optional<LeaderboardRow> Standing(const std::string& leaderboardId, const std::string& player) const;
    /// Both, from one state of the board; the own row only when `player` is given.
    BoardPage Page(const std::string& leaderboardId, std::size_t rows, const std::string* player) const;

    // As the room server asks: the file is on the server's own disk, so the names it holds and the pages are
    // read at once, and a page asked for is ready before AskPage returns.
    std::optional<std::uint64_t> QueueScore(const std::string& leaderboardId, const std::string& player,
                                            std::int64_t score) override {
        return Queue(leaderboardId, player, score);
    }
    std::optional<std::uint64_t> QueueNameClaim(const std::string& name, const KeyDigest& key) override {
        return QueueClaim(name, key);
    }
    NameOwner OwnerOf(const std::string& name) const override;
    std::uint64_t AskPage(const std::string& leaderboardId, std::size_t rows, const std::string* player) override;
    std::vector<PageRead> TakePages() override;

private:
    ServerLeaderboard(std::unique_ptr<ServerLeaderboardTables> reader, std::unique_ptr<ServerLeaderboardTables> writer);
    std::unique_ptr<ServerLeaderboardTables> reader;  ///< the caller's thread's connection
    ServerLeaderboardWriter writer;
    std::vector<PageRead> pagesRead;  ///< read by AskPage, until TakePages
    std::uint64_t lastPage = 0;
};

}  // namespace multiplayer
