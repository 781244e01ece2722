/*
 * Opens an SQLite file and runs statements on it. Both ways of opening go through Connect; the
 * writable one then sets the sync level and creates the tables. A change passes from Change
 * through Transaction to Run, and a query hands its rows one by one to a callback while its
 * statement is still alive. A flag on the object marks an open transaction, which is how nested
 * changes join it.
 */
#include "kits/mobile/SaveTables.h"

#include <sqlite3.h>

#include "engine/core/Log.h"

namespace mobile {
namespace {

/// (ms) a write waits for the preference store or another game process to let go of the save.
constexpr int kBusyTimeoutMs = 3000;

/// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        // Callers test get() for null to learn that the SQL did not compile; finalizing a null
        // statement does nothing.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt; }

    // Parameters count from 1 and take the values in list order: {leaderboardId, limit} fills ?1
    // and ?2, however often the SQL repeats ?1.
    void Bind(std::initializer_list<SaveTables::Value> values) {
        int index = 1;
        for (const SaveTables::Value& value : values) {
            if (const auto* number = std::get_if<std::int64_t>(&value))
                sqlite3_bind_int64(stmt, index++, *number);
            else {
                const std::string& text = std::get<std::string>(value);
                // SQLITE_TRANSIENT makes SQLite copy the text, so the statement does not depend on
                // how long the caller's list lives.
                sqlite3_bind_text(stmt, index++, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        }
    }

private:
    sqlite3_stmt* stmt = nullptr;
};

}  // namespace

std::int64_t SaveTables::Row::Int(int column) const { return sqlite3_column_int64(statement, column); }

// The text is fetched before its byte count because the fetch may convert the value and change its
// length. NULL reads as an empty string; only IsNull tells the two apart.
std::string SaveTables::Row::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

// SQLite defines the type only until the column is converted, so ask this before reading the value
// as another type.
bool SaveTables::Row::IsNull(int column) const { return sqlite3_column_type(statement, column) == SQLITE_NULL; }

SaveTables::SaveTables(engine::SqliteFileName fileName, sqlite3* connection, std::string logTag)
    : name(std::move(fileName)), db(connection), tag(std::move(logTag)) {}

// Members are destroyed after this body, so the file name is still there while the connection
// closes.
SaveTables::~SaveTables() { sqlite3_close(db); }

std::unique_ptr<SaveTables> SaveTables::Connect(const std::filesystem::path& path, int flags, std::string tag) {
    std::string error;
    std::optional<engine::SqliteFileName> name = engine::SqliteFileName::For(path, error);
    if (!name) {
        engine::Log::Error(tag, "Cannot open " + path.string() + ": " + error);
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name->Name(), &db, flags, name->Vfs()) != SQLITE_OK) {
        engine::Log::Error(tag, "Cannot open " + path.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
        // A failed open usually still yields a handle, which holds the error text and has to be
        // closed; closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SaveTables>(new SaveTables(std::move(*name), db, std::move(tag)));
}

std::unique_ptr<SaveTables> SaveTables::Open(const std::filesystem::path& path, const char* schema, std::string tag) {
    // The tag is copied here, not moved, because the error below still needs it.
    std::unique_ptr<SaveTables> tables = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, tag);
    // The preference store put the file in WAL mode; FULL syncs every commit, as the store does.
    if (tables && (!tables->Exec("PRAGMA synchronous=FULL") || !tables->Transaction([&] { return tables->Exec(schema); }))) {
        engine::Log::Error(tag, "Cannot set up the tables in " + path.string());
        return nullptr;
    }
    return tables;
}

std::unique_ptr<SaveTables> SaveTables::OpenForReading(const std::filesystem::path& path, std::string tag) {
    std::unique_ptr<SaveTables> tables = Connect(path, SQLITE_OPEN_READONLY, tag);
    // Opening reads nothing yet: a file that is no database shows itself on the first query.
    if (tables && !tables->Query("SELECT count(*) FROM sqlite_master", {}, [](const Row&) {})) return nullptr;
    return tables;
}

// Runs every statement in the text, which a schema with a table and an index needs; Run compiles
// only the first one and is the one that takes values.
bool SaveTables::Exec(const char* sql) const {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    engine::Log::Error(tag, std::string("The save refused a change: ") + (message ? message : sqlite3_errmsg(db)));
    sqlite3_free(message);
    return false;
}

// Opens no transaction itself. A statement that returns a row counts as refused, since only
// SQLITE_DONE passes.
bool SaveTables::Run(const char* sql, std::initializer_list<Value> binds) const {
    Statement statement(db, sql);
    if (!statement.get()) {
        engine::Log::Error(tag, std::string("The save refused a statement: ") + sqlite3_errmsg(db));
        return false;
    }
    statement.Bind(binds);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        engine::Log::Error(tag, std::string("The save refused a change: ") + sqlite3_errmsg(db));
        return false;
    }
    return true;
}

// A nested body that returns false rolls back nothing itself; the outer body must pass the false
// on. ScoreOutbox::Queue does so: when its INSERT fails after the DELETE, the outer rollback
// brings the deleted row back.
bool SaveTables::Transaction(const std::function<bool()>& body) {
    if (inTransaction) return body();  // nested: joins the outer one
    // IMMEDIATE takes the write lock at once, so the changes cannot fail halfway for another writer.
    if (!Exec("BEGIN IMMEDIATE")) return false;
    inTransaction = true;
    const bool ok = body();
    inTransaction = false;
    if (ok && Exec("COMMIT")) return true;
    // Also reached when COMMIT fails, which can leave the transaction open and would make the next
    // BEGIN fail. The result is ignored because SQLite may already have rolled back.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool SaveTables::Change(const char* sql, std::initializer_list<Value> binds) {
    return Transaction([&] { return Run(sql, binds); });
}

// A Row is good only inside the callback, as the next step replaces its values. A failure midway
// returns false after some rows were already delivered.
bool SaveTables::Query(const char* sql, std::initializer_list<Value> binds,
                       const std::function<void(const Row&)>& each) const {
    Statement statement(db, sql);
    if (!statement.get()) {
        engine::Log::Error(tag, std::string("The save refused a query: ") + sqlite3_errmsg(db));
        return false;
    }
    statement.Bind(binds);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) each(Row(statement.get()));
    if (rc != SQLITE_DONE) {
        engine::Log::Error(tag, std::string("The save refused a query: ") + sqlite3_errmsg(db));
        return false;
    }
    return true;
}

// A failed query also answers false.
bool SaveTables::HasTable(const std::string& table) const {
    bool found = false;
    Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table}, [&](const Row&) { found = true; });
    return found;
}

}  // namespace mobile
