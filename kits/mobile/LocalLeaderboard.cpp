#include "kits/mobile/LocalLeaderboard.h"

#include <algorithm>
#include <limits>

namespace mobile {
namespace {

// A player's best row is the highest score, and of equal ones the first submitted: a repeat of one's best does
// not move a player past another who reached it earlier. Every query of the board reads this ranking (?1 is
// the board) and adds only its own filter, so the top rows and a player's standing can never disagree.
constexpr const char* kRanking = R"sql(
WITH best AS (
    SELECT player_id, player_name, score, id,
           ROW_NUMBER() OVER (PARTITION BY player_id ORDER BY score DESC, id ASC) AS nth
    FROM leaderboard_scores WHERE leaderboard = ?1),
ranked AS (
    SELECT ROW_NUMBER() OVER (ORDER BY score DESC, id ASC) AS place, player_id, player_name, score
    FROM best WHERE nth = 1)
SELECT place, player_id, player_name, score FROM ranked
)sql";

const std::string kTopRows = std::string(kRanking) + "ORDER BY place LIMIT ?2";
const std::string kOnePlayer = std::string(kRanking) + "WHERE player_id = ?2";

LeaderboardEntry EntryOf(const SaveTables::Row& row) {
    return {static_cast<int>(row.Int(0)), row.Text(1), row.Text(2), row.Int(3)};
}

}  // namespace

bool LocalLeaderboard::Submit(const std::string& leaderboardId, const PlayerAccount& player, std::int64_t score,
                              const std::string& scoreTag) {
    return tables.Change(
        "INSERT INTO leaderboard_scores(leaderboard, player_id, player_name, score, tag) VALUES(?, ?, ?, ?, ?)",
        {leaderboardId, player.id, player.displayName, score, scoreTag});
}

std::vector<LeaderboardEntry> LocalLeaderboard::Ranking(const std::string& leaderboardId) const {
    return Top(leaderboardId, std::numeric_limits<std::int64_t>::max());
}

std::vector<LeaderboardEntry> LocalLeaderboard::Top(const std::string& leaderboardId, std::size_t rows) const {
    const auto limit = static_cast<std::int64_t>(std::min<std::size_t>(rows, std::numeric_limits<std::int64_t>::max()));
    std::vector<LeaderboardEntry> ranking;
    tables.Query(kTopRows.c_str(), {leaderboardId, limit},
                 [&](const SaveTables::Row& row) { ranking.push_back(EntryOf(row)); });
    return ranking;
}

std::optional<LeaderboardEntry> LocalLeaderboard::Standing(const std::string& leaderboardId,
                                                           const std::string& playerId) const {
    std::optional<LeaderboardEntry> standing;
    tables.Query(kOnePlayer.c_str(), {leaderboardId, playerId},
                 [&](const SaveTables::Row& row) { standing = EntryOf(row); });
    return standing;
}

}  // namespace mobile
