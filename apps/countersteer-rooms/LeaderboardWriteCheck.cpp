#include "apps/countersteer-rooms/LeaderboardWriteCheck.h"

#include <sqlite3.h>

#include "engine/prefs/SqliteFileName.h"

namespace {

constexpr int kBusyTimeoutMs = 2000;  // another program holding the file a moment is no reason to give up

/// Runs the statements; the connection's error when one fails.
std::optional<std::string> Run(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return std::nullopt;
    return std::string(sqlite3_errmsg(db));
}

}  // namespace

std::optional<std::string> WhyLeaderboardCannotBeWritten(const std::filesystem::path& path) {
    std::string error;
    const std::optional<engine::SqliteFileName> name = engine::SqliteFileName::For(path, error);
    if (!name) return error;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name->Name(), &db, SQLITE_OPEN_READWRITE, name->Vfs()) != SQLITE_OK) {
        std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return reason;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::optional<std::string> refused;
    // SQLite opens a file it may not write for reading only, without a word; reads then work and every write fails.
    if (sqlite3_db_readonly(db, "main") == 1) {
        refused = "the file is read-only";
    } else if ((refused = Run(db, "BEGIN IMMEDIATE")); !refused) {
        refused = Run(db, "CREATE TABLE countersteer_rooms_write_check(x); DELETE FROM countersteer_rooms_write_check");
        Run(db, "ROLLBACK");
    }
    sqlite3_close(db);
    return refused;
}
