#include "kits/mobile/DesktopGamesServices.h"

#include <cstdlib>
#include <vector>

#include <sqlite3.h>

#include "engine/core/Log.h"

namespace mobile {
namespace {

constexpr std::string_view kTag = "mobile";

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS games_account(id TEXT PRIMARY KEY, display_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS games_achievements(id TEXT PRIMARY KEY, unlocked_at TEXT NOT NULL DEFAULT (datetime('now')));
CREATE TABLE IF NOT EXISTS games_scores(leaderboard TEXT NOT NULL, score INTEGER NOT NULL, tag TEXT NOT NULL,
                                        submitted_at TEXT NOT NULL DEFAULT (datetime('now')));
)sql";

/// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            engine::Log::Error(kTag, std::string("Games services query failed: ") + sqlite3_errmsg(db));
            stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt != nullptr; }
    sqlite3_stmt* get() const { return stmt; }

private:
    sqlite3_stmt* stmt = nullptr;
};

std::string LocalUserName() {
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return "Driver";
}

}  // namespace

DesktopGamesServices::DesktopGamesServices(const std::filesystem::path& savePath) {
    if (sqlite3_open_v2(savePath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        engine::Log::Error(kTag, "Games services cannot open " + savePath.string() + ": " + sqlite3_errmsg(db));
        sqlite3_close(db);
        db = nullptr;
        return;
    }
    sqlite3_busy_timeout(db, 2000);  // the preference store writes to the same file
    char* error = nullptr;
    if (sqlite3_exec(db, "PRAGMA synchronous=FULL;", nullptr, nullptr, &error) != SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
        engine::Log::Error(kTag, std::string("Games services cannot set up their tables: ") + (error ? error : "?"));
        sqlite3_free(error);
        sqlite3_close(db);
        db = nullptr;
    }
}

DesktopGamesServices::~DesktopGamesServices() { sqlite3_close(db); }

bool DesktopGamesServices::Execute(const char* sql, std::initializer_list<std::string> text,
                                   std::optional<std::int64_t> number) const {
    Statement statement(db, sql);
    if (!statement) return false;
    int index = 1;
    for (const std::string& value : text)
        sqlite3_bind_text(statement.get(), index++, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (number) sqlite3_bind_int64(statement.get(), index, *number);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        engine::Log::Error(kTag, std::string("Games services write failed: ") + sqlite3_errmsg(db));
        return false;
    }
    return true;
}

int DesktopGamesServices::CheckAvailability() { return db ? kSuccess : kServiceMissing; }

void DesktopGamesServices::MakeAvailable(Callback done) {
    done(db ? ServiceResult::Ok()
            : ServiceResult::Failed(kServiceMissing, "The save file that keeps the games services cannot be opened"));
}

std::optional<PlayerAccount> DesktopGamesServices::LastSignedInAccount() const {
    Statement statement(db, "SELECT id, display_name FROM games_account LIMIT 1");
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
    const auto column = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), i))); };
    return PlayerAccount{column(0), column(1), ""};
}

void DesktopGamesServices::SignInSilently(Callback done) {
    if (!db) return done(ServiceResult::Failed(kServiceMissing, "Games services are not available"));
    if (LastSignedInAccount()) return done(ServiceResult::Ok());
    done(ServiceResult::Failed(kSignInRequired, "SIGN_IN_REQUIRED: nobody has signed in on this computer yet"));
}

void DesktopGamesServices::SignInInteractively(Callback done) {
    if (!db) return done(ServiceResult::Failed(kServiceMissing, "Games services are not available"));
    if (!LastSignedInAccount()) {
        const std::string name = LocalUserName();
        if (!Execute("INSERT INTO games_account(id, display_name) VALUES(?, ?)", {"local:" + name, name}))
            return done(ServiceResult::Failed(kInternalError, "The sign-in could not be stored"));
    }
    done(ServiceResult::Ok());
}

void DesktopGamesServices::UnlockAchievement(const std::string& achievementId) {
    if (!LastSignedInAccount()) return;
    Execute("INSERT OR IGNORE INTO games_achievements(id) VALUES(?)", {achievementId});
}

void DesktopGamesServices::SubmitScore(const std::string& leaderboardId, std::int64_t score, const std::string& scoreTag) {
    if (!LastSignedInAccount()) return;
    Execute("INSERT INTO games_scores(leaderboard, tag, score) VALUES(?, ?, ?)", {leaderboardId, scoreTag}, score);
}

std::vector<std::string> DesktopGamesServices::UnlockedAchievements() const {
    std::vector<std::string> ids;
    Statement statement(db, "SELECT id FROM games_achievements ORDER BY rowid");
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
        ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
    return ids;
}

std::optional<std::int64_t> DesktopGamesServices::BestScore(const std::string& leaderboardId) const {
    Statement statement(db, "SELECT MAX(score) FROM games_scores WHERE leaderboard = ?");
    if (!statement) return std::nullopt;
    sqlite3_bind_text(statement.get(), 1, leaderboardId.c_str(), static_cast<int>(leaderboardId.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement.get()) != SQLITE_ROW || sqlite3_column_type(statement.get(), 0) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(statement.get(), 0);
}

void DesktopGamesServices::ShowLeaderboards(Callback done) {
    done(ServiceResult::Failed(kDeveloperError, "The desktop games services have no leaderboard screen"));
}

void DesktopGamesServices::ShowAchievements(Callback done) {
    done(ServiceResult::Failed(kDeveloperError, "The desktop games services have no achievements screen"));
}

}  // namespace mobile
