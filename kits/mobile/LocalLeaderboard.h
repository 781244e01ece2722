#pragma once
// A leaderboard kept in a table of its own in an SQLite file: one row per submitted score, ranked by each
// player's best. The game keeps this computer's boards in its save. (The room server ranks its shared boards
// the same way, from a table of each player's best; a server file of this table is taken over when opened.)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kits/mobile/GamesServices.h"
#include "kits/mobile/SaveTables.h"

namespace mobile {

struct LeaderboardEntry {
    int rank = 0;  ///< 1 for the best; players on equal scores are ranked by who reached it first
    std::string playerId;
    std::string playerName;
    std::int64_t score = 0;
};

class LocalLeaderboard {
public:
    /// The table, for SaveTables::Open.
    static constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS leaderboard_scores(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    leaderboard TEXT NOT NULL,
    player_id TEXT NOT NULL,
    player_name TEXT NOT NULL,
    score INTEGER NOT NULL,
    tag TEXT NOT NULL,
    submitted_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')));
CREATE INDEX IF NOT EXISTS leaderboard_scores_by_board ON leaderboard_scores(leaderboard, player_id, score);
)sql";

    explicit LocalLeaderboard(SaveTables& tables) : tables(tables) {}

    /// Stores one submission; false (logged) when the save refused it.
    bool Submit(const std::string& leaderboardId, const PlayerAccount& player, std::int64_t score,
                const std::string& scoreTag);
    /// Each player's best score on the board, best first.
    std::vector<LeaderboardEntry> Ranking(const std::string& leaderboardId) const;
    /// The first `rows` of the ranking.
    std::vector<LeaderboardEntry> Top(const std::string& leaderboardId, std::size_t rows) const;
    /// The player's own place in the ranking, wherever it lies; nothing when the player has no score there.
    std::optional<LeaderboardEntry> Standing(const std::string& leaderboardId, const std::string& playerId) const;

private:
    SaveTables& tables;
};

}  // namespace mobile
