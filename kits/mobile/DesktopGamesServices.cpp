/*
 * Plays the part of an online games service on top of tables in the save file. Requests with a
 * callback queue their result through Answer or directly in `answers`, and LateFrame delivers it
 * once the delay has run out. Achievements and scores are written at once, and only while
 * LastSignedInAccount finds a stored profile. If the save could not be opened, `tables` and
 * `leaderboard` stay null, and that null is what the methods test to report the services as
 * missing.
 */
#include "kits/mobile/DesktopGamesServices.h"

#include <cstdlib>
#include <string>

#include "engine/core/Time.h"
#include "kits/mobile/PlayerKey.h"

namespace mobile {
namespace {

constexpr const char* kTag = "mobile";

// Run at each start, hence IF NOT EXISTS. The default fills `unlocked_at`, so an unlock inserts
// nothing but the id.
constexpr const char* kAccountSchema = R"sql(
CREATE TABLE IF NOT EXISTS games_account(id TEXT PRIMARY KEY, display_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS games_achievements(id TEXT PRIMARY KEY,
                                              unlocked_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')));
)sql";

// Takes the first variable that is set and not empty: with USER empty and LOGNAME "racer1" the
// result is "racer1".
std::string LocalUserName() {
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return "Driver";
}

}  // namespace

DesktopGamesServices::DesktopGamesServices(engine::Runtime& runtime, const std::filesystem::path& savePath,
                                           std::string name)
    : engine::RuntimeSystem(runtime),
      tables(SaveTables::Open(savePath, (std::string(kAccountSchema) + LocalLeaderboard::kSchema).c_str(), kTag)),
      playerName(name.empty() ? LocalUserName() : std::move(name)) {
    if (!tables) return;
    // Declared after `tables` in the class, so it is destroyed before the tables it was built on.
    leaderboard = std::make_unique<LocalLeaderboard>(*tables);
    MoveOldScores();
}

void DesktopGamesServices::MoveOldScores() {
    // A finished move drops the table, so later starts stop here.
    if (!tables->HasTable("games_scores")) return;
    const std::optional<PlayerAccount> player = LastSignedInAccount();
    // The && drops the old table only after the copy succeeded. With no account there is nobody to
    // credit, so the copy is skipped and the rows go with the table.
    tables->Transaction([&] {
        return (!player ||
                tables->Change("INSERT INTO leaderboard_scores(leaderboard, player_id, player_name, score, tag, submitted_at) "
                               "SELECT leaderboard, ?, ?, score, tag, submitted_at FROM games_scores ORDER BY rowid",
                               {player->id, player->displayName})) &&
               tables->Change("DROP TABLE games_scores");
    });
}

// Unscaled time keeps answers coming at any game speed. With frames of 0.03 s, a 0.2 s answer is
// delivered by the seventh Advance, at 0.21 s.
void DesktopGamesServices::LateFrame() { answers.Advance(engine::Time::UnscaledDelta()); }

void DesktopGamesServices::Answer(Callback done, ServiceResult result) {
    answers.Later(kAnswerDelay, [done = std::move(done), result = std::move(result)] {
        if (done) done(result);
    });
}

int DesktopGamesServices::CheckAvailability() { return tables ? kSuccess : kServiceMissing; }

void DesktopGamesServices::MakeAvailable(Callback done) {
    Answer(std::move(done), tables ? ServiceResult::Ok()
                                   : ServiceResult::Failed(kServiceMissing,
                                                           "The save file that keeps the games services cannot be opened"));
}

std::optional<PlayerAccount> DesktopGamesServices::LastSignedInAccount() const {
    std::optional<PlayerAccount> account;
    if (tables)
        tables->Query("SELECT id, display_name FROM games_account LIMIT 1", {},
                      [&](const SaveTables::Row& row) { account = PlayerAccount{row.Text(0), row.Text(1), ""}; });
    return account;
}

void DesktopGamesServices::SignInSilently(Callback done) {
    if (!tables) return Answer(std::move(done), ServiceResult::Failed(kServiceMissing, "Games services are not available"));
    // Never creates a profile; only SignInInteractively does.
    if (LastSignedInAccount()) return Answer(std::move(done), ServiceResult::Ok());
    Answer(std::move(done),
           ServiceResult::Failed(kSignInRequired, "SIGN_IN_REQUIRED: nobody has signed in on this computer yet"));
}

void DesktopGamesServices::SignInInteractively(Callback done) {
    if (!tables) return Answer(std::move(done), ServiceResult::Failed(kServiceMissing, "Games services are not available"));
    // The profile is stored when the answer is given, as a service signs in when its screen is done.
    answers.Later(kAnswerDelay, [this, done = std::move(done)] {
        // An existing account short-circuits the insert and keeps its stored name, even if this
        // run was given another. A first sign-in as "Driver" stores the id "local:Driver".
        const bool stored = LastSignedInAccount() ||
                            tables->Change("INSERT OR IGNORE INTO games_account(id, display_name) VALUES(?, ?)",
                                           {"local:" + playerName, playerName});
        // The profile's key comes with it, so the first name it shows on a room server is held for it from then on.
        if (stored) PlayerKey::StoredOrMade();
        if (done) done(stored ? ServiceResult::Ok() : ServiceResult::Failed(kInternalError, "The sign-in could not be stored"));
    });
}

void DesktopGamesServices::UnlockAchievement(const std::string& achievementId) {
    // Also covers a save that did not open, since no account is found then and `tables` is not
    // touched. A repeated unlock is ignored by the insert and keeps its first date.
    if (!LastSignedInAccount()) return;
    tables->Change("INSERT OR IGNORE INTO games_achievements(id) VALUES(?)", {achievementId});
}

bool DesktopGamesServices::SubmitScore(const std::string& leaderboardId, std::int64_t score, const std::string& scoreTag) {
    const std::optional<PlayerAccount> player = LastSignedInAccount();
    // Having a player implies that `tables` opened, and so that `leaderboard` exists.
    if (!player) return false;
    const bool stored = leaderboard->Submit(leaderboardId, *player, score, scoreTag);
    if (scoreSubmitted) scoreSubmitted(leaderboardId, score, *player);
    return stored;
}

std::vector<UnlockedAchievement> DesktopGamesServices::UnlockedAchievements() const {
    std::vector<UnlockedAchievement> unlocked;
    if (tables)
        tables->Query("SELECT id, unlocked_at FROM games_achievements ORDER BY rowid", {},
                      [&](const SaveTables::Row& row) { unlocked.push_back({row.Text(0), row.Text(1)}); });
    return unlocked;
}

std::vector<LeaderboardEntry> DesktopGamesServices::Ranking(const std::string& leaderboardId) const {
    return leaderboard ? leaderboard->Ranking(leaderboardId) : std::vector<LeaderboardEntry>{};
}

void DesktopGamesServices::ShowLeaderboards(Callback done) {
    if (!leaderboardScreen)
        return Answer(std::move(done),
                      ServiceResult::Failed(kDeveloperError, "The desktop games services have no leaderboard screen"));
    // The screen opens inside this call; the later answer reports that it was opened, not that it
    // was closed.
    leaderboardScreen();
    Answer(std::move(done), ServiceResult::Ok());
}

void DesktopGamesServices::ShowAchievements(Callback done) {
    if (!achievementsScreen)
        return Answer(std::move(done),
                      ServiceResult::Failed(kDeveloperError, "The desktop games services have no achievements screen"));
    achievementsScreen();
    Answer(std::move(done), ServiceResult::Ok());
}

}  // namespace mobile
