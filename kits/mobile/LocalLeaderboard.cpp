#include "kits/mobile/LocalLeaderboard.h"

namespace mobile {

bool LocalLeaderboard::Submit(const std::string& leaderboardId, const PlayerAccount& player, std::int64_t score,
                              const std::string& scoreTag) {
    return tables.Change(
        "INSERT INTO leaderboard_scores(leaderboard, player_id, player_name, score, tag) VALUES(?, ?, ?, ?, ?)",
        {leaderboardId, player.id, player.displayName, score, scoreTag});
}

std::vector<LeaderboardEntry> LocalLeaderboard::Ranking(const std::string& leaderboardId) const {
    // A player's best row is the highest score, and of equal ones the first submitted: a repeat of one's best
    // does not move a player past another who reached it earlier.
    static constexpr const char* kBestPerPlayer = R"sql(
SELECT player_id, player_name, score FROM (
    SELECT player_id, player_name, score, id,
           ROW_NUMBER() OVER (PARTITION BY player_id ORDER BY score DESC, id ASC) AS nth
    FROM leaderboard_scores WHERE leaderboard = ?)
WHERE nth = 1 ORDER BY score DESC, id ASC
)sql";
    std::vector<LeaderboardEntry> ranking;
    tables.Query(kBestPerPlayer, {leaderboardId}, [&](const SaveTables::Row& row) {
        ranking.push_back({static_cast<int>(ranking.size()) + 1, row.Text(0), row.Text(1), row.Int(2)});
    });
    return ranking;
}

}  // namespace mobile
