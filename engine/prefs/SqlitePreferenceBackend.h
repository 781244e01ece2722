#pragma once
// The save file: preferences in one SQLite database that a player can read with the sqlite3 tool. Every write
// is committed and synced before it returns; a file that is not a readable save is moved aside, never lost.

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/prefs/PreferenceBackend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePreferenceBackend final : public PreferenceBackend {
public:
    /// The one table of the save; ints are stored as INTEGER, floats as REAL, texts as TEXT.
    static constexpr std::string_view kCreateTable =
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','text')), value)";

    struct Options {
        bool readOnly = false;     ///< open without write access: reads work, every write is refused
        int busyTimeoutMs = 1000;  ///< how long a write waits for another process's lock before it is refused (ms)
    };

    /// Opens the save at path, creating its folders and the file as needed. A file that is not a readable save
    /// (not a database, failing its quick check, or holding something other than our prefs table) is renamed
    /// to "<name>.corrupt-<yyyymmdd-hhmmss>" with its -wal, -shm and -journal files, and an empty save starts
    /// in its place. Gives nullptr, with the reason logged, when the file cannot be used at all.
    static std::unique_ptr<SqlitePreferenceBackend> Open(const std::filesystem::path& path);
    static std::unique_ptr<SqlitePreferenceBackend> Open(const std::filesystem::path& path, Options options);

    ~SqlitePreferenceBackend() override;
    SqlitePreferenceBackend(const SqlitePreferenceBackend&) = delete;
    SqlitePreferenceBackend& operator=(const SqlitePreferenceBackend&) = delete;

    std::vector<std::pair<std::string, PreferenceValue>> LoadAll() override;
    bool Write(std::string_view key, const PreferenceValue& value) override;
    bool Begin() override;
    bool Commit() override;
    void Rollback() override;
    std::string LastError() const override { return lastError; }
    std::string Where() const override { return path.string(); }

private:
    SqlitePreferenceBackend(std::filesystem::path path, sqlite3* db);
    bool Prepare();
    bool Run(sqlite3_stmt* statement);

    std::filesystem::path path;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    std::string lastError;
};

}  // namespace engine
