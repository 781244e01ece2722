/*
 * Supplies both sides of a save comparison as FinishState values. The expected side starts from
 * SeededCareer, or from nothing for a fresh save, and adds the amounts SeedOneRace reads from the
 * recorded finish line. The actual side comes from ReadFinishState, which queries the file through
 * SQLite directly and not through the preference store. MakeSeededSave writes the same
 * SeededCareer values through the store, so the two sides share one source of numbers.
 */
#include "tests/apps/countersteer/support/SaveState.h"

#include <sqlite3.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/SqliteFileName.h"
#include "game/profile/Base64.h"
#include "game/profile/PreferenceStoreX.h"

namespace testing_support {
namespace {


// Expects a first byte of 1, then 4-byte little-endian integers: the bytes 01 40 9C 00 00 decode
// to {40000}, and a lone 01 to an empty list. Malformed input gives {-1}, which keeps it distinct
// from an empty history.
std::vector<std::int32_t> DecodeHistory(const std::string& text) {
    std::vector<std::int32_t> values;
    const auto bytes = game::Base64::Decode(text);
    if (!bytes || bytes->empty() || (*bytes)[0] != 1 || (bytes->size() - 1) % 4 != 0) return {-1};
    // Each byte is widened to an unsigned 32-bit value before its shift, so a high byte of 0x80 or
    // more can't overflow a signed int; FF FF FF FF comes out as -1.
    for (std::size_t i = 1; i + 4 <= bytes->size(); i += 4)
        values.push_back(static_cast<std::int32_t>(std::uint32_t{(*bytes)[i]} | std::uint32_t{(*bytes)[i + 1]} << 8 |
                                                   std::uint32_t{(*bytes)[i + 2]} << 16 |
                                                   std::uint32_t{(*bytes)[i + 3]} << 24));
    return values;
}

}  // namespace

// GoogleTest finds this function by its name in the type's namespace and uses it to print both
// states when a comparison fails.
void PrintTo(const FinishState& state, std::ostream* os) {
    *os << "{integrity " << state.integrity << ", TotalPoints " << state.totalPoints << ", Currency " << state.currency
        << ", BestScore " << state.bestScore << ", BestScores [";
    for (std::size_t i = 0; i < state.bestScores.size(); ++i) *os << (i ? ", " : "") << state.bestScores[i];
    *os << "]}";
}

// The file is parsed once, on the first call. A missing or malformed file yields a discarded value
// instead of an exception, and the race then counts as all zeros.
const RaceFinish& SeedOneRace() {
    static const RaceFinish finish = [] {
        std::ifstream in(CS_BASELINE_SEED1);
        const nlohmann::json line = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        RaceFinish read;
        if (!line.is_object()) return read;
        // The finish adds the score rounded half to even, the coins as they are, and the history entry.
        read.points = static_cast<std::int32_t>(std::nearbyint(line.value("playerScore", 0.0)));
        // The cast drops a fraction, so 12.9 would give 12, while nearbyint above takes 2.5 to 2
        // and 3.5 to 4 in the default rounding mode.
        read.coins = static_cast<std::int32_t>(line.value("playerCoins", 0.0));
        read.entry = static_cast<std::int32_t>(line.value("bestScore1", 0.0));
        return read;
    }();
    return finish;
}

FinishState AfterOneRaceOnAFreshSave() {
    const RaceFinish& race = SeedOneRace();
    return {"ok", race.points, race.coins, race.entry, {race.entry}};
}

// Its best score lies above any autopilot run, so a finish must leave it where it is.
FinishState SeededCareer() { return {"ok", 1000000, 6000, 800000, {800000, 40000}}; }

// The entry is appended in order of play, not sorted in: the history becomes 800000, 40000, then
// the race's entry. bestScore stays at 800000.
FinishState AfterOneRace() {
    const RaceFinish& race = SeedOneRace();
    FinishState state = SeededCareer();
    state.totalPoints += race.points;
    state.currency += race.coins;
    state.bestScores.push_back(race.entry);
    return state;
}

FinishState AfterTwoRaces() {
    const RaceFinish& race = SeedOneRace();
    FinishState state = AfterOneRace();
    state.totalPoints += race.points;
    state.currency += race.coins;
    state.bestScores.push_back(race.entry);
    return state;
}

// Returns without writing when the store can't be opened. The inner block ends the batch before
// Close runs. The 60 notes hold 12000 bytes of text, more than two of SQLite's default 4096-byte
// pages.
void MakeSeededSave(const std::filesystem::path& path) {
    using engine::PreferenceStore;
    engine::Runtime writer;  // owns the store for as long as the seed takes
    if (!PreferenceStore::Open(path)) return;
    {
        PreferenceStore::Batch batch;
        const FinishState career = SeededCareer();
        PreferenceStore::SetInt("TotalPoints", career.totalPoints);
        PreferenceStore::SetInt("Currency", career.currency);
        PreferenceStore::SetInt("BestScore", career.bestScore);
        game::PreferenceStoreX::SetIntArray("BestScores", career.bestScores);
        PreferenceStore::SetInt("SelectedMode", 0);
        PreferenceStore::SetInt("SelectedLevelIndex", 2);
        PreferenceStore::SetFloat("MasterVolume", 0.8f);
        // Enough other entries that the file spans several pages, as a played save does.
        for (int i = 0; i < 60; ++i) PreferenceStore::SetString("Note" + std::to_string(i), std::string(200, 'n'));
        batch.Commit();
    }
    PreferenceStore::Close();
}

// Failures to name, open or query the file are reported as text in integrity, so a comparison with
// an "ok" state fails and shows the reason. Keys that are absent leave their fields at 0 or empty.
FinishState ReadFinishState(const std::filesystem::path& path) {
    FinishState state;
    std::string nameError;
    const std::optional<engine::SqliteFileName> name = engine::SqliteFileName::For(path, nameError);  // long paths too
    if (!name) return {"cannot name: " + nameError, 0, 0, 0, {}};
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error, not a new empty database. Write access
    // lets SQLite recover a leftover -wal.
    if (sqlite3_open_v2(name->Name(), &db, SQLITE_OPEN_READWRITE, name->Vfs()) != SQLITE_OK) {
        state.integrity = std::string("cannot open: ") + sqlite3_errmsg(db);
        // SQLite normally hands out a connection even when opening fails; it must still be closed,
        // and only after its message has been copied.
        sqlite3_close(db);
        return state;
    }
    const auto each = [&](const char* sql, auto&& row) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            // Replaces what the integrity check found: a sound file without the table ends up with
            // "no such table: prefs" instead of "ok".
            state.integrity = sqlite3_errmsg(db);
            return;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
        // An unfinalized statement would make sqlite3_close refuse with SQLITE_BUSY and leave the
        // connection open.
        sqlite3_finalize(statement);
    };
    each("PRAGMA integrity_check", [&](sqlite3_stmt* row) {
        const unsigned char* text = sqlite3_column_text(row, 0);
        // Appends because the check gives one row per problem; a sound file gives the single row
        // "ok".
        state.integrity += text ? reinterpret_cast<const char*>(text) : "?";
    });
    each("SELECT key, value FROM prefs WHERE key IN ('TotalPoints', 'Currency', 'BestScore', 'BestScores')",
         [&](sqlite3_stmt* row) {
             const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
             if (key == "TotalPoints") state.totalPoints = sqlite3_column_int(row, 1);
             if (key == "Currency") state.currency = sqlite3_column_int(row, 1);
             if (key == "BestScore") state.bestScore = sqlite3_column_int(row, 1);
             if (key == "BestScores")
                 state.bestScores = DecodeHistory(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)));
         });
    sqlite3_close(db);
    return state;
}

// For a save named a.sqlite this matches names such as a.sqlite.corrupt-1, in no particular order.
// The path needs a folder part, since iterating an empty parent path throws.
std::vector<std::filesystem::path> MovedAside(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().starts_with(path.filename().string() + ".corrupt-"))
            found.push_back(entry.path());
    return found;
}

}  // namespace testing_support
