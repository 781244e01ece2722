#pragma once
// The save file: preferences in one SQLite database that a player can read with the sqlite3 tool. Every write
// is committed and synced before it returns; a file that is not a readable save is moved aside, never lost.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/prefs/PreferenceBackend.h"
#include "engine/prefs/SqliteFileName.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePreferenceBackend final : public PreferenceBackend {
public:
    /// The one table of the save; ints are stored as INTEGER, floats as REAL, texts as TEXT.
    static constexpr std::string_view kCreateTable =
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','text')), value)";
    /// Values the game could not read, copied here as they were before a write replaced them: the player's
    /// coins in a form this version cannot hold are never lost. kept_at is UTC.
    static constexpr std::string_view kCreateAsideTable =
        "CREATE TABLE IF NOT EXISTS prefs_aside(key TEXT NOT NULL, kind TEXT, value, found TEXT NOT NULL, "
        "kept_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')))";

    struct Options {
        bool readOnly = false;     ///< open without write access: reads work, every write is refused
        int busyTimeoutMs = 3000;  ///< how long a write waits for another process's lock before it is refused (ms)
    };

    /// Opens the save at path, creating its folders and the file as needed. A file that is not a readable save
    /// (not a database, failing its quick check, or holding something other than our prefs table) is renamed
    /// to "<name>.corrupt-<yyyymmdd-hhmmss>" with its -wal, -shm and -journal files, and an empty save starts
    /// in its place; when only its -wal is wrong (another database's, left beside it), the save is kept and the
    /// -wal and -shm are moved to "<name>.stray-<yyyymmdd-hhmmss>-wal" and "-shm". A save the process may not
    /// write opens read-only with a warning. Gives nullptr, with the reason logged, when the file cannot be used.
    static std::unique_ptr<SqlitePreferenceBackend> Open(const std::filesystem::path& path);
    static std::unique_ptr<SqlitePreferenceBackend> Open(const std::filesystem::path& path, Options options);

    ~SqlitePreferenceBackend() override;
    SqlitePreferenceBackend(const SqlitePreferenceBackend&) = delete;
    SqlitePreferenceBackend& operator=(const SqlitePreferenceBackend&) = delete;

    std::optional<Entries> LoadAll() override;
    std::vector<DamagedEntry> Damaged() const override { return damaged; }
    /// Copies the key's row, cell as it is, into the table prefs_aside (made the first time one is needed).
    std::optional<std::string> KeepAside(std::string_view key, std::string_view found) override;
    bool Write(std::string_view key, const PreferenceValue& value) override;
    bool Begin() override;
    bool Commit() override;
    void Rollback() override;
    bool ChangedElsewhere() override;
    std::string LastError() const override { return lastError; }
    std::string Where() const override { return path.string(); }

    /// True when the file opened without write access (asked for, or the file refuses writes).
    bool ReadOnly() const;

private:
    SqlitePreferenceBackend(std::filesystem::path path, SqliteFileName name, sqlite3* db);
    bool Prepare();
    bool Run(sqlite3_stmt* statement);
    /// SQLite's counter of commits by other connections, or nothing when it cannot be read.
    std::optional<std::int64_t> DataVersion();

    std::filesystem::path path;
    SqliteFileName name;  ///< outlives the connection: a long path is reached through the folder handle it holds
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* dataVersion = nullptr;
    std::int64_t loadedDataVersion = -1;  ///< the data_version when the entries were last loaded
    std::vector<DamagedEntry> damaged;  ///< found by the last LoadAll
    std::string lastError;
};

}  // namespace engine
