// What the save costs the frame: one synced write, one read, and decoding a long best-score history.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/profile/PreferenceStoreX.h"

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;

// A save file in a fresh temp folder, open for the length of one benchmark, in a runtime of its own (the store
// belongs to one).
class TempSave {
public:
    // The runtime member is built before this body runs, so the store is opened with its runtime
    // already in place.
    TempSave() {
        std::string pattern = (fs::temp_directory_path() / "countersteer-bench-XXXXXX").string();
        // mkdtemp writes the real folder name over the six X's in place, so the buffer must be
        // writable and is read only after the call.
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        engine::Log::SetEchoToStderr(false);
        if (!PreferenceStore::Open(Path())) std::abort();
    }
    ~TempSave() {
        // The store closes before its folder is deleted, and while the runtime still stands, since
        // members are destroyed after this body.
        PreferenceStore::Close();
        engine::Log::SetEchoToStderr(true);
        // With an error code, remove_all reports a failed removal there instead of throwing a
        // filesystem error out of the destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path Path() const { return folder / "prefs.sqlite"; }

private:
    engine::Runtime runtime;
    fs::path folder;
};

void BM_SetIntSynced(benchmark::State& state) {
    TempSave save;
    std::int32_t value = 0;
    for (auto _ : state)
        if (!PreferenceStore::SetInt("Currency", ++value)) state.SkipWithError("write refused");
}
BENCHMARK(BM_SetIntSynced);

void BM_SetIntInBatchOf100(benchmark::State& state) {
    TempSave save;
    std::int32_t value = 0;
    for (auto _ : state) {
        PreferenceStore::Batch batch;
        // The value runs on across batches: OwnedColor0 gets 1 in the first and 101 in the second,
        // so a key's value changes with each batch.
        for (int i = 0; i < 100; ++i) PreferenceStore::SetInt("OwnedColor" + std::to_string(i), ++value);
        if (!batch.Commit()) state.SkipWithError("batch refused");
    }
    // An iteration's time covers 100 writes and their commit; the item rate gives the figure per
    // write.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SetIntInBatchOf100);

void BM_GetInt(benchmark::State& state) {
    TempSave save;
    for (int i = 0; i < 200; ++i) PreferenceStore::SetInt("OwnedWheel" + std::to_string(i), i);
    PreferenceStore::SetInt("Currency", 1234);
    for (auto _ : state) benchmark::DoNotOptimize(PreferenceStore::GetInt("Currency"));
}
BENCHMARK(BM_GetInt);

// The same read answered by SQLite instead of the store's mirror: what the mirror saves.
void BM_GetIntFromSqlite(benchmark::State& state) {
    TempSave save;
    for (int i = 0; i < 200; ++i) PreferenceStore::SetInt("OwnedWheel" + std::to_string(i), i);
    PreferenceStore::SetInt("Currency", 1234);
    sqlite3* db = nullptr;
    sqlite3_open_v2(save.Path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    // Prepared once outside the loop, so the timing holds bind, step and reset but not the parsing
    // of the SQL.
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1 AND kind = 'int'", -1, &select, nullptr);
    const std::string key = "Currency";
    for (auto _ : state) {
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so key has to stay alive
        // and unchanged while it is bound.
        sqlite3_bind_text(select, 1, key.data(), int(key.size()), SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int(select, 0));
        // A stepped statement must be reset before it can be bound again; the next round's bind
        // would otherwise be refused.
        sqlite3_reset(select);
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(select);
    sqlite3_close(db);
}
BENCHMARK(BM_GetIntFromSqlite);

void BM_GetIntArrayBestScores10000(benchmark::State& state) {
    TempSave save;
    std::vector<std::int32_t> scores;
    // 7919 shares no factor with 50000, so the 10000 scores are all different, within 1000 to
    // 50999; i = 7 gives 55433 % 50000 + 1000 = 6433.
    for (int i = 0; i < 10000; ++i) scores.push_back(1000 + (i * 7919) % 50000);
    game::PreferenceStoreX::SetIntArray("BestScores", scores);
    for (auto _ : state) {
        std::vector<std::int32_t> read = game::PreferenceStoreX::GetIntArray("BestScores");
        if (read.size() != scores.size()) state.SkipWithError("wrong length");
        benchmark::DoNotOptimize(read.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_GetIntArrayBestScores10000);

void BM_SetIntArrayBestScores10000(benchmark::State& state) {
    TempSave save;
    std::vector<std::int32_t> scores(10000, 4321);
    for (auto _ : state)
        if (!game::PreferenceStoreX::SetIntArray("BestScores", scores)) state.SkipWithError("write refused");
}
BENCHMARK(BM_SetIntArrayBestScores10000);

}  // namespace
