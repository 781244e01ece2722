#include "kits/multiplayer/ServerLeaderboardTables.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"

namespace multiplayer {
namespace {

constexpr const char* kTag = "leaderboard";
/// (ms) a connection waits for the other one, or for another process, to let go of the file.
constexpr int kBusyTimeoutMs = 3000;

// A player's row holds the best score and when it was first reached: `reached` grows with every new best, so
// of equal scores the one reached first ranks higher and a repeat of one's best moves nothing. The counts hold,
// per board and per level L (0..7), how many players have a best whose top bits, score >> 8L, equal `prefix`.
// A nickname belongs to the first player key that claimed it, known here by the key's SHA-256 digest only, so
// the file holds no key a reader of it could greet with.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS shared_board_best(
    leaderboard TEXT NOT NULL,
    player TEXT NOT NULL,
    score INTEGER NOT NULL,
    reached INTEGER NOT NULL,
    PRIMARY KEY(leaderboard, player)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS shared_board_ranking ON shared_board_best(leaderboard, score DESC, reached);
CREATE TABLE IF NOT EXISTS shared_board_counts(
    leaderboard TEXT NOT NULL,
    level INTEGER NOT NULL,
    prefix INTEGER NOT NULL,
    players INTEGER NOT NULL,
    PRIMARY KEY(leaderboard, level, prefix)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS shared_board_order(next_reached INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS player_names(name TEXT PRIMARY KEY, key_digest BLOB NOT NULL) WITHOUT ROWID;
INSERT INTO shared_board_order(next_reached) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM shared_board_order);
)sql";

constexpr int kLevels = 8;  ///< of 8 bits each: a score is never negative, so 63 bits hold it
constexpr int kBitsPerLevel = 8;

// An older server kept every submission in leaderboard_scores and ranked them on each read. Each player's best
// row of it (the highest score, of equal ones the first submitted) moves over with its id as the order it was
// reached in; merging keeps the better row, so taking a table over twice changes nothing.
constexpr const char* kTakeOverBests = R"sql(
INSERT INTO shared_board_best(leaderboard, player, score, reached)
SELECT leaderboard, player_id, score, id FROM (
    SELECT leaderboard, player_id, score, id,
           ROW_NUMBER() OVER (PARTITION BY leaderboard, player_id ORDER BY score DESC, id ASC) AS nth
    FROM leaderboard_scores) WHERE nth = 1
ON CONFLICT(leaderboard, player) DO UPDATE SET score = excluded.score, reached = excluded.reached
    WHERE excluded.score > score OR (excluded.score = score AND excluded.reached < reached);
UPDATE shared_board_order SET next_reached = max(next_reached, (SELECT coalesce(max(id), 0) + 1 FROM leaderboard_scores));
DROP TABLE leaderboard_scores;
DELETE FROM shared_board_counts;
)sql";

std::string CountsOfLevel(int level) {
    const std::string shift = std::to_string(level * kBitsPerLevel);
    return "INSERT INTO shared_board_counts(leaderboard, level, prefix, players) SELECT leaderboard, " +
           std::to_string(level) + ", score >> " + shift + ", count(*) FROM shared_board_best GROUP BY leaderboard, score >> " +
           shift + ";";
}

// The players ahead of a best (?2, reached at ?3): those on the same score who reached it earlier, and at each
// level those whose prefix is higher than the best's (?4 + L) under the same prefix one level up. Every higher
// score is counted once, at the highest level where its bits part from the best's.
std::string PlayersAheadQuery() {
    std::string sql = "SELECT (SELECT count(*) FROM shared_board_best WHERE leaderboard = ?1 AND score = ?2 AND reached < ?3)";
    for (int level = 0; level < kLevels; ++level) {
        const std::string prefix = "?" + std::to_string(4 + level);
        sql += " + (SELECT coalesce(sum(players), 0) FROM shared_board_counts WHERE leaderboard = ?1 AND level = " +
               std::to_string(level) + " AND prefix > " + prefix + " AND prefix <= (" + prefix + " | 255))";
    }
    return sql;
}

const std::string kPlayersAhead = PlayersAheadQuery();

std::int64_t PrefixOf(std::int64_t score, int level) { return score >> (level * kBitsPerLevel); }

}  // namespace

/// A statement prepared once; each use starts from Reset.
class ServerLeaderboardTables::Statement {
public:
    Statement(sqlite3* db, const char* sql) : sql(sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const char* Sql() const { return sql; }
    bool Valid() const { return stmt != nullptr; }
    Statement& Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        sqlite3_bind_int64(stmt, index, value);
        return *this;
    }
    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, const KeyDigest& key) {
        sqlite3_bind_blob(stmt, index, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        return *this;
    }
    /// SQLITE_ROW, SQLITE_DONE or the error.
    int Step() { return stmt ? sqlite3_step(stmt) : SQLITE_ERROR; }
    bool Run() {
        const int rc = Step();
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }
    /// A key digest column; nothing when it holds no digest's number of bytes.
    std::optional<KeyDigest> Key(int column) const {
        const void* blob = sqlite3_column_blob(stmt, column);
        KeyDigest key{};
        if (!blob || sqlite3_column_bytes(stmt, column) != static_cast<int>(key.size())) return std::nullopt;
        std::memcpy(key.data(), blob, key.size());
        return key;
    }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }

private:
    const char* sql;
    sqlite3_stmt* stmt = nullptr;
};

ServerLeaderboardTables::ServerLeaderboardTables(engine::SqliteFileName fileName, sqlite3* connection)
    : name(std::move(fileName)), db(connection) {}

ServerLeaderboardTables::~ServerLeaderboardTables() {
    statements.clear();
    sqlite3_close(db);
}

std::unique_ptr<ServerLeaderboardTables> ServerLeaderboardTables::Connect(const std::filesystem::path& path, int flags) {
    std::string error;
    std::optional<engine::SqliteFileName> name = engine::SqliteFileName::For(path, error);
    if (!name) {
        engine::Log::Error(kTag, "Cannot open " + path.string() + ": " + error);
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name->Name(), &db, flags, name->Vfs()) != SQLITE_OK) {
        engine::Log::Error(kTag, "Cannot open " + path.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<ServerLeaderboardTables>(new ServerLeaderboardTables(std::move(*name), db));
}

std::unique_ptr<ServerLeaderboardTables> ServerLeaderboardTables::OpenForWriting(const std::filesystem::path& path) {
    std::unique_ptr<ServerLeaderboardTables> tables = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // WAL lets the server thread read while the writer commits; FULL syncs the log on every commit, so a
    // score is on disk once its transaction returns.
    if (tables && (!tables->Exec("PRAGMA journal_mode=WAL") || !tables->Exec("PRAGMA synchronous=FULL") || !tables->SetUp())) {
        engine::Log::Error(kTag, "Cannot set up the leaderboard in " + path.string());
        return nullptr;
    }
    return tables;
}

std::unique_ptr<ServerLeaderboardTables> ServerLeaderboardTables::OpenForReading(const std::filesystem::path& path) {
    std::unique_ptr<ServerLeaderboardTables> tables = Connect(path, SQLITE_OPEN_READWRITE);
    if (tables && !tables->Exec("PRAGMA query_only=1")) return nullptr;
    return tables;
}

bool ServerLeaderboardTables::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    engine::Log::Error(kTag, std::string("The leaderboard file refused a change: ") + (message ? message : sqlite3_errmsg(db)));
    sqlite3_free(message);
    return false;
}

ServerLeaderboardTables::Statement& ServerLeaderboardTables::Prepared(const char* sql) {
    for (const std::unique_ptr<Statement>& statement : statements)
        if (statement->Sql() == sql) return statement->Reset();
    statements.push_back(std::make_unique<Statement>(db, sql));
    if (!statements.back()->Valid())
        engine::Log::Error(kTag, std::string("The leaderboard file refused a statement: ") + sqlite3_errmsg(db));
    return *statements.back();
}

bool ServerLeaderboardTables::SetUp() {
    // One transaction: a file is taken over whole or not at all.
    if (!Exec("BEGIN IMMEDIATE")) return false;
    bool ok = Exec(kSchema) && TakeOverSubmissionTable();
    Statement& order = Prepared("SELECT next_reached FROM shared_board_order");
    if (ok && order.Step() == SQLITE_ROW) nextReached = order.Int(0);
    order.Reset();
    if (ok && Exec("COMMIT")) return true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool ServerLeaderboardTables::TakeOverSubmissionTable() {
    Statement& older = Prepared("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'leaderboard_scores'");
    const bool found = older.Step() == SQLITE_ROW;
    older.Reset();
    if (!found) return true;
    if (!Exec(kTakeOverBests)) return false;
    for (int level = 0; level < kLevels; ++level)
        if (!Exec(CountsOfLevel(level).c_str())) return false;
    engine::Log::Info(kTag, "took the board over from the table of every submission");
    return true;
}

std::vector<bool> ServerLeaderboardTables::StoreAll(const std::vector<BoardWrite>& scores) {
    std::vector<bool> stored(scores.size(), false);
    if (!Exec("BEGIN IMMEDIATE")) return stored;
    const std::int64_t firstReached = nextReached;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        // Each write in a savepoint of its own, so that one the file refuses takes nothing else with it.
        if (!Exec("SAVEPOINT score")) break;
        stored[i] = std::visit([&](const auto& write) { return StoreOne(write); }, scores[i]);
        if (!stored[i]) sqlite3_exec(db, "ROLLBACK TO score", nullptr, nullptr, nullptr);
        if (!Exec("RELEASE score")) break;
    }
    if (Prepared("UPDATE shared_board_order SET next_reached = ?1").Bind(1, nextReached).Run() && Exec("COMMIT"))
        return stored;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    nextReached = firstReached;
    return std::vector<bool>(scores.size(), false);
}

bool ServerLeaderboardTables::StoreOne(const ScoreToStore& score) {
    Statement& current = Prepared("SELECT score FROM shared_board_best WHERE leaderboard = ?1 AND player = ?2");
    current.Bind(1, score.leaderboard).Bind(2, score.player);
    std::optional<std::int64_t> best;
    const int rc = current.Step();
    if (rc == SQLITE_ROW) best = current.Int(0);
    current.Reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        engine::Log::Error(kTag, std::string("The leaderboard file refused a query: ") + sqlite3_errmsg(db));
        return false;
    }
    if (best && score.score <= *best) return true;  // stored: the player's best stands as it was

    const bool ok = Prepared(R"sql(
INSERT INTO shared_board_best(leaderboard, player, score, reached) VALUES(?1, ?2, ?3, ?4)
ON CONFLICT(leaderboard, player) DO UPDATE SET score = excluded.score, reached = excluded.reached)sql")
                        .Bind(1, score.leaderboard).Bind(2, score.player).Bind(3, score.score).Bind(4, nextReached++)
                        .Run() &&
                    (!best || CountUnder({score.leaderboard, score.player, *best}, -1, score.score)) &&
                    CountUnder(score, +1, best);
    if (!ok) engine::Log::Error(kTag, std::string("The leaderboard file refused a score: ") + sqlite3_errmsg(db));
    return ok;
}

bool ServerLeaderboardTables::StoreOne(const NameClaim& claim) {
    if (!Prepared("INSERT INTO player_names(name, key_digest) VALUES(?1, ?2) ON CONFLICT(name) DO NOTHING")
             .Bind(1, claim.name).Bind(2, claim.key).Run()) {
        engine::Log::Error(kTag, std::string("The leaderboard file refused a name: ") + sqlite3_errmsg(db));
        return false;
    }
    // Another server on the same file may have claimed it first.
    return KeyOf(claim.name) == claim.key;
}

bool ServerLeaderboardTables::CountUnder(const ScoreToStore& score, std::int64_t delta,
                                         std::optional<std::int64_t> other) {
    for (int level = 0; level < kLevels; ++level) {
        const std::int64_t prefix = PrefixOf(score.score, level);
        if (other && PrefixOf(*other, level) == prefix) continue;  // the player leaves and enters the same count
        if (delta > 0) {
            if (!Prepared(R"sql(
INSERT INTO shared_board_counts(leaderboard, level, prefix, players) VALUES(?1, ?2, ?3, 1)
ON CONFLICT(leaderboard, level, prefix) DO UPDATE SET players = players + 1)sql")
                     .Bind(1, score.leaderboard).Bind(2, level).Bind(3, prefix).Run())
                return false;
        } else if (!Prepared("UPDATE shared_board_counts SET players = players - 1 "
                             "WHERE leaderboard = ?1 AND level = ?2 AND prefix = ?3")
                        .Bind(1, score.leaderboard).Bind(2, level).Bind(3, prefix).Run() ||
                   !Prepared("DELETE FROM shared_board_counts "
                             "WHERE leaderboard = ?1 AND level = ?2 AND prefix = ?3 AND players <= 0")
                        .Bind(1, score.leaderboard).Bind(2, level).Bind(3, prefix).Run()) {
            return false;
        }
    }
    return true;
}

BoardPage ServerLeaderboardTables::Read(const std::string& leaderboardId, std::size_t rows, const std::string* player) {
    BoardPage page;
    // One read transaction: the top rows and the player's row come from the same state of the board.
    if (!Exec("BEGIN")) return page;
    const auto limit = static_cast<std::int64_t>(std::min<std::size_t>(rows, std::numeric_limits<std::int64_t>::max()));
    Statement& top = Prepared(
        "SELECT player, score FROM shared_board_best WHERE leaderboard = ?1 ORDER BY score DESC, reached LIMIT ?2");
    top.Bind(1, leaderboardId).Bind(2, limit);
    while (top.Step() == SQLITE_ROW)
        page.rows.push_back({static_cast<std::int32_t>(page.rows.size() + 1), top.Text(0), top.Int(1)});
    top.Reset();
    if (player) page.own = StandingOf(leaderboardId, *player);
    Exec("COMMIT");
    return page;
}

std::optional<KeyDigest> ServerLeaderboardTables::KeyOf(const std::string& name) {
    Statement& row = Prepared("SELECT key_digest FROM player_names WHERE name = ?1");
    row.Bind(1, name);
    std::optional<KeyDigest> key;
    if (row.Step() == SQLITE_ROW) key = row.Key(0);
    row.Reset();
    return key;
}

std::optional<LeaderboardRow> ServerLeaderboardTables::StandingOf(const std::string& leaderboardId,
                                                                  const std::string& player) {
    Statement& row = Prepared("SELECT score, reached FROM shared_board_best WHERE leaderboard = ?1 AND player = ?2");
    row.Bind(1, leaderboardId).Bind(2, player);
    if (row.Step() != SQLITE_ROW) return std::nullopt;
    const std::int64_t score = row.Int(0), reached = row.Int(1);
    row.Reset();
    Statement& ahead = Prepared(kPlayersAhead.c_str());
    ahead.Bind(1, leaderboardId).Bind(2, score).Bind(3, reached);
    for (int level = 0; level < kLevels; ++level) ahead.Bind(4 + level, PrefixOf(score, level));
    if (ahead.Step() != SQLITE_ROW) return std::nullopt;
    const std::int64_t playersAhead = ahead.Int(0);
    ahead.Reset();
    return LeaderboardRow{static_cast<std::int32_t>(playersAhead + 1), player, score};
}

}  // namespace multiplayer
