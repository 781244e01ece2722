#pragma once
// The shared boards' SQLite file: each player's best per board in an indexed table of its own, and how many
// players stand under each prefix of the score, so the top rows and a player's place are index reads however
// many players a board holds; and which player key holds each nickname. One object is one connection: the
// writer's stores scores and names, the server thread's only reads. The file runs in WAL mode with every commit
// synced, so reading never waits for a commit.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/prefs/SqliteFileName.h"
#include "kits/multiplayer/PlayerKeyDigest.h"
#include "kits/multiplayer/Protocol.h"

struct sqlite3;
struct sqlite3_stmt;

namespace multiplayer {

struct ScoreToStore {
    std::string leaderboard;
    std::string player;
    std::int64_t score = 0;
};

/// A nickname claimed for a player key: stored when the name is the key's, already or from now on.
struct NameClaim {
    std::string name;
    KeyDigest key{};
};

/// One change the writer stores.
using BoardWrite = std::variant<ScoreToStore, NameClaim>;

/// What a board request reads, from one snapshot of the file.
struct BoardPage {
    std::vector<LeaderboardRow> rows;
    std::optional<LeaderboardRow> own;
};

class ServerLeaderboardTables {
public:
    /// Opens (and creates) the file for storing scores, taking the board of an older server's table of every
    /// submission over on the way; nullptr, logged, when the file cannot be opened or written.
    static std::unique_ptr<ServerLeaderboardTables> OpenForWriting(const std::filesystem::path& path);
    /// A second connection to a file OpenForWriting set up, that never changes it.
    static std::unique_ptr<ServerLeaderboardTables> OpenForReading(const std::filesystem::path& path);
    ~ServerLeaderboardTables();
    ServerLeaderboardTables(const ServerLeaderboardTables&) = delete;
    ServerLeaderboardTables& operator=(const ServerLeaderboardTables&) = delete;

    /// Stores the scores and claims in one transaction; per write whether it is stored once this returns. A write the
    /// file refuses fails alone, and so does a claim of a name another key holds; a failed commit fails them all.
    std::vector<bool> StoreAll(const std::vector<BoardWrite>& writes);
    /// The best `rows` players, and the player's own row when `player` is given.
    BoardPage Read(const std::string& leaderboardId, std::size_t rows, const std::string* player);
    /// The key that holds the nickname; nothing when no key claimed it yet, or the file could not be read.
    std::optional<KeyDigest> KeyOf(const std::string& name);

private:
    class Statement;
    ServerLeaderboardTables(engine::SqliteFileName name, sqlite3* db);
    static std::unique_ptr<ServerLeaderboardTables> Connect(const std::filesystem::path& path, int flags);
    bool Exec(const char* sql);
    Statement& Prepared(const char* sql);
    bool StoreOne(const ScoreToStore& score);
    bool StoreOne(const NameClaim& claim);
    bool CountUnder(const ScoreToStore& score, std::int64_t delta, std::optional<std::int64_t> unchangedBelow);
    bool SetUp();
    bool TakeOverSubmissionTable();
    std::optional<LeaderboardRow> StandingOf(const std::string& leaderboardId, const std::string& player);

    engine::SqliteFileName name;  ///< outlives the connection (a long path is reached through it)
    sqlite3* db = nullptr;
    std::vector<std::unique_ptr<Statement>> statements;  ///< prepared once, for the life of the connection
    std::int64_t nextReached = 1;  ///< the order the next new best is reached in (the writer's only)
};

}  // namespace multiplayer
