#include "engine/prefs/SqlitePreferenceBackend.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>

#include <sqlite3.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTag = "prefs";
// Companion files SQLite keeps beside the database; they travel with it when it is moved aside, because a
// stale one left behind would be replayed into the fresh save.
constexpr std::array<std::string_view, 3> kCompanions = {"-wal", "-shm", "-journal"};

struct CloseConnection {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

using Rows = std::vector<std::vector<std::string>>;

// Runs constant SQL (pragmas, schema queries; never outside text) and collects every row as text.
int Query(sqlite3* db, std::string_view sql, Rows* rows = nullptr) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (!rows) continue;
        auto& row = rows->emplace_back();
        for (int column = 0; column < sqlite3_column_count(statement.get()); ++column) {
            const unsigned char* text = sqlite3_column_text(statement.get(), column);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

enum class Verdict { Usable, Unreadable, Failed };

struct Checked {
    Verdict verdict = Verdict::Failed;
    std::string reason;
    Connection db;
};

Checked Unusable(Verdict verdict, std::string reason) { return {verdict, std::move(reason), nullptr}; }

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

bool Writable(const fs::path& path) { return access(path.c_str(), W_OK) == 0; }

// A file or folder on a file system mounted read-only refuses every user, root too; its permissions do not matter.
bool OnReadOnlyMount(const fs::path& path) { return access(path.c_str(), W_OK) != 0 && errno == EROFS; }

// SQLite's reason in the player's terms where SQLite's own words mislead: its "attempt to write a readonly
// database" also stands for a folder in which it cannot create the -wal and -shm files it keeps beside the save.
std::string Explain(int rc, sqlite3* db, const fs::path& path) {
    const std::string sqlite = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const fs::path folder = FolderOf(path);
    std::error_code ignored;
    switch (rc & 0xff) {
        case SQLITE_READONLY:
            // The lines that give this reason name the save's path already.
            if (OnReadOnlyMount(path)) return "the save file is on a read-only mount";
            if (rc == SQLITE_READONLY_DIRECTORY || (Writable(path) && !Writable(folder)))
                return "the folder " + folder.string() +
                       (OnReadOnlyMount(folder) ? " is on a read-only mount" : " is read-only") +
                       ", and SQLite must create its -wal and -shm files beside the save";
            return "the save file is read-only";
        case SQLITE_CANTOPEN:
            if (fs::is_directory(path, ignored)) return "it is a folder, not a file";
            if (!fs::exists(path, ignored) && !Writable(folder))
                return "the folder " + folder.string() +
                       (OnReadOnlyMount(folder) ? " is on a read-only mount" : " is read-only") +
                       ", so the save cannot be created there";
            // A save in WAL mode is read through a -shm file beside it, which a read-only mount cannot take.
            if (OnReadOnlyMount(path))
                return "the save file is on a read-only mount, where SQLite cannot create the -shm file it reads the "
                       "save through";
            return sqlite;
        case SQLITE_FULL: return "the disk is full";
        case SQLITE_IOERR:
            // What a file system that has turned read-only under the game (remounted after disk errors) gives.
            if (OnReadOnlyMount(path)) return "the save file's mount has become read-only (" + sqlite + ")";
            return "the disk reported an error (" + sqlite + ")";
        default: return sqlite;
    }
}

// Only damage of the file itself makes it unreadable; a lock, a missing permission or a full disk is the world
// refusing for now, and moving a good save aside for that would lose it for the player.
Checked FromError(int rc, sqlite3* db, const fs::path& path) {
    const int primary = rc & 0xff;
    const bool damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    return Unusable(damaged ? Verdict::Unreadable : Verdict::Failed, Explain(rc, db, path));
}

// The table statement for a new save; two game processes may start on the same new file at once.
std::string CreateTableIfMissing() {
    constexpr std::string_view kCreate = "CREATE TABLE ";
    const std::string_view table = SqlitePreferenceBackend::kCreateTable;
    return "CREATE TABLE IF NOT EXISTS " + std::string(table.substr(kCreate.size()));
}

// The table as kCreateTable makes it, row by row of PRAGMA table_info: name, declared type, not null, key.
bool HasOurShape(const Rows& columns) {
    struct Expected {
        std::string_view name, type, notNull, primaryKey;
    };
    constexpr std::array<Expected, 3> expected = {{
        {"key", "TEXT", "0", "1"},
        {"kind", "TEXT", "1", "0"},
        {"value", "", "0", "0"},
    }};
    if (columns.size() != expected.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& column = columns[i];  // cid, name, type, notnull, dflt_value, pk
        if (column.size() != 6 || !SameLetters(column[1], expected[i].name) ||
            !SameLetters(column[2], expected[i].type) || column[3] != expected[i].notNull ||
            column[5] != expected[i].primaryKey)
            return false;
    }
    return true;
}

// Opens the file and decides whether it is a save we can use, without writing to it until it has passed.
Checked OpenChecked(const fs::path& path, const SqliteFileName& name, const SqlitePreferenceBackend::Options& options) {
    sqlite3* raw = nullptr;
    const int flags = options.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    int rc = sqlite3_open_v2(name.Name(), &raw, flags, name.Vfs());
    Connection db(raw);
    if (rc != SQLITE_OK) return FromError(sqlite3_extended_errcode(db.get()), db.get(), path);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), options.busyTimeoutMs);
    // Closing the last connection checkpoints the -wal into the main file; a file that may yet be moved aside
    // as evidence must keep its bytes, so no checkpoint until it has passed the checks.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    Rows check;
    if ((rc = Query(db.get(), "PRAGMA quick_check", &check)) != SQLITE_OK) return FromError(rc, db.get(), path);
    if (check.empty() || check.front().empty() || check.front().front() != "ok")
        return Unusable(Verdict::Unreadable,
                        "quick check: " + (check.empty() || check.front().empty() ? "no answer" : check.front().front()));

    Rows prefsType, objects, columns;
    if ((rc = Query(db.get(), "SELECT type FROM sqlite_schema WHERE name = 'prefs'", &prefsType)) != SQLITE_OK ||
        (rc = Query(db.get(), "SELECT count(*) FROM sqlite_schema", &objects)) != SQLITE_OK ||
        (rc = Query(db.get(), "PRAGMA table_info(prefs)", &columns)) != SQLITE_OK)
        return FromError(rc, db.get(), path);
    const bool empty = objects.at(0).at(0) == "0";
    if (prefsType.empty() && !empty) return Unusable(Verdict::Unreadable, "it holds other tables but no prefs table");
    if (!prefsType.empty() && (prefsType[0][0] != "table" || !HasOurShape(columns)))
        return Unusable(Verdict::Unreadable, "its prefs table has a different shape");

    const bool readOnly = sqlite3_db_readonly(db.get(), "main") == 1;
    if (empty && readOnly) return Unusable(Verdict::Failed, "it is read-only and holds no prefs table yet");
    if (!readOnly) {
        Rows mode;
        if ((rc = Query(db.get(), "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return FromError(rc, db.get(), path);
        if (mode.empty() || mode[0].empty() || mode[0][0] != "wal")
            Log::Warning(kTag, "Save file " + path.string() + " stays in journal mode " +
                                   (mode.empty() || mode[0].empty() ? std::string("?") : mode[0][0]) +
                                   " (no WAL here); writes are still synced");
        if (empty && (rc = Query(db.get(), CreateTableIfMissing())) != SQLITE_OK) return FromError(rc, db.get(), path);
    }
    // FULL: each commit's -wal frames reach the disk before the write returns, so an acknowledged write survives
    // a crash or a power cut.
    if ((rc = Query(db.get(), "PRAGMA synchronous=FULL")) != SQLITE_OK) return FromError(rc, db.get(), path);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {Verdict::Usable, {}, std::move(db)};
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) { return fs::path(path.string() + std::string(suffix)); }

bool AnyExists(const fs::path& base) {
    std::error_code ignored;
    if (fs::exists(base, ignored)) return true;
    for (std::string_view companion : kCompanions)
        if (fs::exists(WithSuffix(base, companion), ignored)) return true;
    return false;
}

// "<path><label>-<yyyymmdd-hhmmss>", numbered when files of that name are already there.
fs::path FreeStampedName(const fs::path& path, std::string_view label) {
    const fs::path stamped = WithSuffix(path, std::string(label) + "-" + Timestamp());
    fs::path free = stamped;
    for (int n = 2; AnyExists(free); ++n) free = WithSuffix(stamped, "-" + std::to_string(n));
    return free;
}

void RemoveWithCompanions(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
    for (std::string_view companion : kCompanions) fs::remove(WithSuffix(path, companion), ignored);
}

// Whether the main file is a usable save on its own, checked on a copy so that neither it nor its -wal changes.
bool UsableWithoutWal(const fs::path& path, const SqlitePreferenceBackend::Options& options) {
    const fs::path copy = WithSuffix(path, ".walcheck");
    RemoveWithCompanions(copy);
    std::error_code error;
    fs::copy_file(path, copy, error);
    bool usable = false;
    if (!error) {
        std::string nameError;
        if (std::optional<SqliteFileName> name = SqliteFileName::For(copy, nameError))
            usable = OpenChecked(copy, *name, options).verdict == Verdict::Usable;
    }
    RemoveWithCompanions(copy);
    return usable;
}

// Moves the -wal and -shm beside the save to a free "<path>.stray-<stamp>" name; gives where the -wal went.
std::optional<fs::path> MoveStrayWalAside(const fs::path& path) {
    const fs::path aside = FreeStampedName(path, ".stray");
    for (std::string_view companion : {std::string_view("-wal"), std::string_view("-shm")}) {
        const fs::path from = WithSuffix(path, companion);
        std::error_code error;
        if (!fs::exists(from, error)) continue;
        fs::rename(from, WithSuffix(aside, companion), error);
        if (error) {
            Log::Error(kTag, "Could not move " + from.string() + " to " + WithSuffix(aside, companion).string() + ": " +
                                 error.message());
            return std::nullopt;
        }
    }
    return WithSuffix(aside, "-wal");
}

// Renames the save and its companions to a free timestamped name beside it; gives that name, or nothing (after
// logging) when the save could not be moved out of the way in full.
std::optional<fs::path> MoveAside(const fs::path& path) {
    const fs::path aside = FreeStampedName(path, ".corrupt");

    std::error_code error;
    fs::rename(path, aside, error);
    if (error) {
        Log::Error(kTag, "Could not move the unreadable save file " + path.string() + " to " + aside.string() + ": " +
                             error.message());
        return std::nullopt;
    }
    for (std::string_view companion : kCompanions) {
        const fs::path from = WithSuffix(path, companion);
        if (!fs::exists(from, error)) continue;
        fs::rename(from, WithSuffix(aside, companion), error);
        if (error) {
            Log::Error(kTag, "Could not move " + from.string() + " to " + WithSuffix(aside, companion).string() +
                                 " beside the unreadable save: " + error.message());
            return std::nullopt;
        }
    }
    return aside;
}

}  // namespace

std::unique_ptr<SqlitePreferenceBackend> SqlitePreferenceBackend::Open(const fs::path& path) {
    return Open(path, Options{});
}

std::unique_ptr<SqlitePreferenceBackend> SqlitePreferenceBackend::Open(const fs::path& path, Options options) {
    if (!options.readOnly && path.has_parent_path()) {
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error) {
            Log::Error(kTag, "Could not create the folder " + path.parent_path().string() +
                                 " for the save file: " + error.message());
            return nullptr;
        }
    }

    std::string nameError;
    std::optional<SqliteFileName> name = SqliteFileName::For(path, nameError);
    if (!name) {
        Log::Error(kTag, "Could not open the save file " + path.string() + ": " + nameError);
        return nullptr;
    }

    Checked checked = OpenChecked(path, *name, options);
    std::error_code ignored;
    if (checked.verdict == Verdict::Unreadable && !options.readOnly && fs::exists(WithSuffix(path, "-wal"), ignored) &&
        UsableWithoutWal(path, options)) {
        // SQLite cannot tell a -wal of another database from the save's own; the save alone passes, so only the
        // -wal is wrong, and the player's save is kept.
        const std::string reason = checked.reason;
        checked.db.reset();
        const std::optional<fs::path> aside = MoveStrayWalAside(path);
        if (!aside) return nullptr;
        Log::Warning(kTag, "Save file " + path.string() + " had a -wal that does not belong to it (" + reason +
                               "); moved it to " + aside->string() + " and kept the save");
        checked = OpenChecked(path, *name, options);
    }
    if (checked.verdict == Verdict::Unreadable && !options.readOnly) {
        const std::string reason = checked.reason;
        checked.db.reset();  // release the file before it is renamed
        const std::optional<fs::path> aside = MoveAside(path);
        if (!aside) return nullptr;
        Log::Error(kTag, "Save file " + path.string() + " is not a readable save (" + reason + "); moved it to " +
                             aside->string() + " and started an empty save");
        checked = OpenChecked(path, *name, options);
    }
    if (checked.verdict != Verdict::Usable) {
        Log::Error(kTag, "Could not open the save file " + path.string() + ": " + checked.reason);
        return nullptr;
    }

    std::unique_ptr<SqlitePreferenceBackend> backend(
        new SqlitePreferenceBackend(path, std::move(*name), checked.db.release()));
    if (!backend->Prepare()) {
        Log::Error(kTag, "Could not open the save file " + path.string() + ": " + backend->lastError);
        return nullptr;
    }
    if (backend->ReadOnly() && !options.readOnly)
        Log::Warning(kTag, "The save file " + path.string() + " is read-only (" +
                               (Writable(path)          ? "SQLite opened it without write access"
                                : OnReadOnlyMount(path) ? "it is on a read-only mount"
                                                        : "the file cannot be written") +
                               "): the game runs, but nothing it changes will be saved");
    return backend;
}

SqlitePreferenceBackend::SqlitePreferenceBackend(fs::path savePath, SqliteFileName fileName, sqlite3* connection)
    : path(std::move(savePath)), name(std::move(fileName)), db(connection) {}

SqlitePreferenceBackend::~SqlitePreferenceBackend() {
    Rollback();
    for (sqlite3_stmt* statement : {upsert, begin, commit, rollback, dataVersion}) sqlite3_finalize(statement);
    sqlite3_close_v2(db);
}

bool SqlitePreferenceBackend::ReadOnly() const { return sqlite3_db_readonly(db, "main") == 1; }

bool SqlitePreferenceBackend::Prepare() {
    const std::pair<sqlite3_stmt**, std::string_view> statements[] = {
        {&upsert,
         "INSERT INTO prefs(key, kind, value) VALUES (?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        // IMMEDIATE takes the write lock at the start, so a batch cannot fail halfway for another writer.
        {&begin, "BEGIN IMMEDIATE"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
        {&dataVersion, "PRAGMA data_version"},
    };
    for (const auto& [statement, sql] : statements) {
        if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, statement,
                               nullptr) != SQLITE_OK) {
            lastError = sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

bool SqlitePreferenceBackend::Run(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) lastError = Explain(rc, db, path);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}

std::optional<std::int64_t> SqlitePreferenceBackend::DataVersion() {
    std::optional<std::int64_t> version;
    const int rc = sqlite3_step(dataVersion);
    if (rc == SQLITE_ROW)
        version = sqlite3_column_int64(dataVersion, 0);
    else
        lastError = Explain(rc, db, path);
    sqlite3_reset(dataVersion);
    return version;
}

bool SqlitePreferenceBackend::ChangedElsewhere() {
    const std::optional<std::int64_t> version = DataVersion();
    return !version || *version != loadedDataVersion;  // when in doubt, load again
}

std::optional<PreferenceBackend::Entries> SqlitePreferenceBackend::LoadAll() {
    // Taken before the rows: a commit in between makes the next ChangedElsewhere load once more, never less.
    const std::optional<std::int64_t> version = DataVersion();
    if (!version) return std::nullopt;
    Entries entries;
    std::vector<DamagedEntry> loaded;
    sqlite3_stmt* raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &raw, nullptr); rc != SQLITE_OK) {
        lastError = Explain(sqlite3_extended_errcode(db), db, path);
        return std::nullopt;
    }
    Statement select(raw);
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const auto text = [&](int column) {
            const char* bytes = static_cast<const char*>(sqlite3_column_blob(select.get(), column));
            return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(select.get(), column)));
        };
        std::string key = text(0);
        const std::string kind = text(1);
        sqlite3_stmt* row = select.get();
        // A cell of another kind than its key's is read as what the cell holds, and the store's readers take
        // what converts without loss (the text "5000" or the real 5000.0 under an int key); only what no
        // reader could hold as it is counts as damaged.
        const auto damage = [&](std::string found, const std::string& reading) {
            Log::Warning(kTag, "The stored preference " + key + " in " + path.string() + " holds " + found +
                                   ", which the game cannot hold as it is; it " + reading +
                                   ", and it is kept aside before anything is written over it");
            loaded.push_back({key, std::move(found)});
        };
        switch (sqlite3_column_type(row, 2)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 value = sqlite3_column_int64(row, 2);
                if (kind == "float") {
                    entries.emplace_back(std::move(key), static_cast<float>(value));
                    break;
                }
                constexpr auto kLow = std::numeric_limits<std::int32_t>::min();
                constexpr auto kHigh = std::numeric_limits<std::int32_t>::max();
                const auto nearest = static_cast<std::int32_t>(std::clamp<sqlite3_int64>(value, kLow, kHigh));
                if (nearest != value)
                    damage("the integer " + std::to_string(value) + ", beyond the 32 bits of an int",
                           "reads as " + std::to_string(nearest));
                entries.emplace_back(std::move(key), nearest);
                break;
            }
            case SQLITE_FLOAT: {
                const double value = sqlite3_column_double(row, 2);
                // A whole number under an int key is taken from the double, which holds every int exactly.
                if (kind == "int" && std::trunc(value) == value && value >= std::numeric_limits<std::int32_t>::min() &&
                    value <= std::numeric_limits<std::int32_t>::max())
                    entries.emplace_back(std::move(key), static_cast<std::int32_t>(value));
                else
                    entries.emplace_back(std::move(key), static_cast<float>(value));
                break;
            }
            case SQLITE_TEXT: entries.emplace_back(std::move(key), text(2)); break;
            case SQLITE_NULL:
                // SQLite stores a NaN as NULL; give back what was written.
                if (kind == "float")
                    entries.emplace_back(std::move(key), std::numeric_limits<float>::quiet_NaN());
                else
                    damage("NULL", "reads as absent");
                break;
            default:
                damage("a blob of " + std::to_string(sqlite3_column_bytes(row, 2)) + " bytes", "reads as absent");
                break;
        }
    }
    if (rc != SQLITE_DONE) {
        lastError = Explain(rc, db, path);
        return std::nullopt;
    }
    loadedDataVersion = *version;
    damaged = std::move(loaded);
    return entries;
}

bool SqlitePreferenceBackend::Write(std::string_view key, const PreferenceValue& value) {
    // data() of an empty view may be null, which SQLite would bind as NULL instead of an empty text.
    const auto bindText = [&](int index, std::string_view text) {
        sqlite3_bind_text(upsert, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_STATIC);
    };
    bindText(1, key);
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        bindText(2, "int");
        sqlite3_bind_int(upsert, 3, *number);
    } else if (const auto* real = std::get_if<float>(&value)) {
        bindText(2, "float");
        sqlite3_bind_double(upsert, 3, static_cast<double>(*real));
    } else {
        bindText(2, "text");
        bindText(3, std::get<std::string>(value));
    }
    return Run(upsert);
}

std::optional<std::string> SqlitePreferenceBackend::KeepAside(std::string_view key, std::string_view found) {
    // Made on first need, inside the write's transaction: a save never damaged keeps its one table.
    if (const int rc = Query(db, kCreateAsideTable); rc != SQLITE_OK) {
        lastError = Explain(sqlite3_extended_errcode(db), db, path);
        return std::nullopt;
    }
    constexpr std::string_view kCopy =
        "INSERT INTO prefs_aside(key, kind, value, found) SELECT key, kind, value, ?2 FROM prefs WHERE key = ?1";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, kCopy.data(), static_cast<int>(kCopy.size()), &raw, nullptr) != SQLITE_OK) {
        lastError = Explain(sqlite3_extended_errcode(db), db, path);
        return std::nullopt;
    }
    Statement copy(raw);
    sqlite3_bind_text(copy.get(), 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(copy.get(), 2, found.data() ? found.data() : "", static_cast<int>(found.size()), SQLITE_STATIC);
    if (const int rc = sqlite3_step(copy.get()); rc != SQLITE_DONE) {
        lastError = Explain(rc, db, path);
        return std::nullopt;
    }
    return "row " + std::to_string(sqlite3_last_insert_rowid(db)) + " of the table prefs_aside in " + path.string();
}

bool SqlitePreferenceBackend::Begin() { return Run(begin); }

bool SqlitePreferenceBackend::Commit() { return Run(commit); }

void SqlitePreferenceBackend::Rollback() {
    if (db && !sqlite3_get_autocommit(db)) Run(rollback);
}

}  // namespace engine
