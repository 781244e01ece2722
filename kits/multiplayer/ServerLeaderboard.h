#pragma once
// The room server's shared leaderboards, in an SQLite file of the server's own: the same table and ranking
// as the game's local board (one row per submission, each player's best, equal scores by who reached them
// first), with a player known by the nickname of the connection that submitted. Every submission is synced to
// disk before it is acknowledged.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kits/mobile/LocalLeaderboard.h"
#include "kits/mobile/SaveTables.h"
#include "kits/multiplayer/Protocol.h"

namespace multiplayer {

class ServerLeaderboard {
public:
    /// Opens (and creates) the file; nullptr, with the reason logged, when it cannot be opened or written.
    static std::unique_ptr<ServerLeaderboard> Open(const std::filesystem::path& path);

    /// Stores one score of the named player; false (logged) when the file refused it or the score is negative.
    bool Submit(const std::string& leaderboardId, const std::string& player, std::int64_t score);
    /// The best `rows` players of a board, best first.
    std::vector<LeaderboardRow> Top(const std::string& leaderboardId, std::size_t rows) const;
    /// The player's own row, wherever it ranks.
    std::optional<LeaderboardRow> Standing(const std::string& leaderboardId, const std::string& player) const;

private:
    explicit ServerLeaderboard(std::unique_ptr<mobile::SaveTables> tables);
    std::unique_ptr<mobile::SaveTables> tables;
    mobile::LocalLeaderboard board;
};

}  // namespace multiplayer
