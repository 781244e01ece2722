#pragma once
// A second connection to the save file for the tables the mobile services keep beside the preferences. It
// follows the save's rules: every change runs in an IMMEDIATE transaction and is synced before it returns,
// and a write waits for another process's lock instead of failing at once.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>

#include "engine/prefs/SqliteFileName.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mobile {

class SaveTables {
public:
    using Value = std::variant<std::int64_t, std::string>;

    /// One result row; columns are read by index.
    class Row {
    public:
        explicit Row(sqlite3_stmt* statement) : statement(statement) {}
        std::int64_t Int(int column) const;
        std::string Text(int column) const;
        bool IsNull(int column) const;

    private:
        sqlite3_stmt* statement;
    };

    /// Opens the save at path and creates the tables of `schema` (CREATE TABLE IF NOT EXISTS ...); nullptr,
    /// with the reason logged under `tag`, when the file cannot be opened or written.
    static std::unique_ptr<SaveTables> Open(const std::filesystem::path& path, const char* schema, std::string tag);
    /// Opens an existing save for reading only; it is never changed, nor created. nullptr (logged) when it
    /// cannot be read.
    static std::unique_ptr<SaveTables> OpenForReading(const std::filesystem::path& path, std::string tag);
    ~SaveTables();
    SaveTables(const SaveTables&) = delete;
    SaveTables& operator=(const SaveTables&) = delete;

    /// Runs one changing statement in a transaction of its own; false (logged) when the save refused it.
    bool Change(const char* sql, std::initializer_list<Value> binds = {});
    /// Runs several changes as one transaction: `body` returns false to roll all of them back.
    bool Transaction(const std::function<bool()>& body);
    /// Calls `each` for every row of a query; false (logged) when the query failed.
    bool Query(const char* sql, std::initializer_list<Value> binds, const std::function<void(const Row&)>& each) const;
    /// Whether the save holds a table of that name.
    bool HasTable(const std::string& table) const;

private:
    SaveTables(engine::SqliteFileName name, sqlite3* db, std::string tag);
    static std::unique_ptr<SaveTables> Connect(const std::filesystem::path& path, int flags, std::string tag);
    bool Exec(const char* sql) const;
    bool Run(const char* sql, std::initializer_list<Value> binds) const;

    engine::SqliteFileName name;  ///< outlives the connection (a long path is reached through it)
    sqlite3* db = nullptr;
    std::string tag;
    bool inTransaction = false;
};

}  // namespace mobile
