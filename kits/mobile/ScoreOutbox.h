#pragma once
// Scores on their way to the room server's shared leaderboard, kept in a small table of the save until the
// server says it stored them, so a score made while the server cannot be reached is sent on a later run.
// Only a board's best counts on the shared board, so the outbox keeps one score per board: the highest queued,
// and of equal ones the first.

#include <cstdint>
#include <string>
#include <vector>

#include "kits/mobile/SaveTables.h"

namespace mobile {

struct QueuedScore {
    std::int64_t id = 0;  ///< the row, to take it out once the server stored it
    std::string leaderboardId;
    std::int64_t score = 0;
};

class ScoreOutbox {
public:
    /// The table, for SaveTables::Open.
    static constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS leaderboard_outbox(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    leaderboard TEXT NOT NULL UNIQUE,
    score INTEGER NOT NULL,
    queued_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')));
)sql";

    explicit ScoreOutbox(SaveTables& tables) : tables(tables) {}

    /// Keeps the score until it was sent, unless the board already waits with one at least as high; false
    /// (logged) when the save refused it.
    bool Queue(const std::string& leaderboardId, std::int64_t score);
    /// What waits, oldest first.
    std::vector<QueuedScore> Pending() const;
    /// The server stored this row's score; a higher one queued since has another row and stays.
    bool Remove(std::int64_t id);

private:
    SaveTables& tables;
};

}  // namespace mobile
