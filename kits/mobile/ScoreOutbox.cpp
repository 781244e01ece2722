#include "kits/mobile/ScoreOutbox.h"

namespace mobile {

bool ScoreOutbox::Queue(const std::string& leaderboardId, std::int64_t score) {
    // A higher score takes a new row (a new id), so an answer for the lower one, still on its way, cannot
    // remove it.
    return tables.Transaction([&] {
        bool keptHigher = false;
        if (!tables.Query("SELECT 1 FROM leaderboard_outbox WHERE leaderboard = ? AND score >= ?", {leaderboardId, score},
                          [&](const SaveTables::Row&) { keptHigher = true; }))
            return false;
        if (keptHigher) return true;
        return tables.Change("DELETE FROM leaderboard_outbox WHERE leaderboard = ?", {leaderboardId}) &&
               tables.Change("INSERT INTO leaderboard_outbox(leaderboard, score) VALUES(?, ?)", {leaderboardId, score});
    });
}

std::vector<QueuedScore> ScoreOutbox::Pending() const {
    std::vector<QueuedScore> pending;
    tables.Query("SELECT id, leaderboard, score FROM leaderboard_outbox ORDER BY id", {},
                 [&](const SaveTables::Row& row) { pending.push_back({row.Int(0), row.Text(1), row.Int(2)}); });
    return pending;
}

bool ScoreOutbox::Remove(std::int64_t id) { return tables.Change("DELETE FROM leaderboard_outbox WHERE id = ?", {id}); }

}  // namespace mobile
