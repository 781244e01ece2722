// The room server's answer to a board request on a large shared board: the top 50 and the asker's own row, the
// asker drawn at random from every player on the board. "SubmissionTable" reads the way the older server did,
// ranking every submission of the board on each read; "BestPerPlayer" reads the server's tables of each
// player's best, taken over at opening from a file of the older kind. Each board holds one submission per
// player. Figures: request_p50_ms and request_p99_ms over the timed requests; takeover_s, the opening that
// moves the older table over.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "kits/mobile/LocalLeaderboard.h"
#include "kits/mobile/SaveTables.h"
#include "kits/multiplayer/ServerLeaderboard.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kBoard = "LB_DRIFT_SCORE_001";
constexpr std::size_t kTopRows = 50;

/// A fresh folder holding a file of the older kind with `players` submissions, one per player.
class SubmissionTableFile {
public:
    explicit SubmissionTableFile(std::int64_t players) {
        std::string pattern = (fs::temp_directory_path() / "countersteer-board-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        engine::Log::SetEchoToStderr(false);
        tables = mobile::SaveTables::Open(Path(), mobile::LocalLeaderboard::kSchema, "bench");
        if (!tables) std::abort();
        // Scores spread by a multiplicative hash, so that the ranking is no copy of the submission order.
        const bool filled = tables->Change(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
            "INSERT INTO leaderboard_scores(leaderboard, player_id, player_name, score, tag) "
            "SELECT ?2, 'player' || i, 'player' || i, (i * 2654435761) % 100000000, '' FROM n",
            {players, std::string(kBoard)});
        if (!filled) std::abort();
    }
    ~SubmissionTableFile() {
        tables.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path Path() const { return folder / "board.sqlite"; }
    void CloseTables() { tables.reset(); }

    fs::path folder;
    std::unique_ptr<mobile::SaveTables> tables;
};

void ReportPercentiles(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    state.counters["request_p50_ms"] = ms[ms.size() / 2];
    state.counters["request_p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_BoardRequest_SubmissionTable(benchmark::State& state) {
    const std::int64_t players = state.range(0);
    SubmissionTableFile file(players);
    mobile::LocalLeaderboard board(*file.tables);
    std::mt19937_64 random(1);
    std::vector<double> ms;
    for (auto _ : state) {
        const std::string asker = "player" + std::to_string(1 + random() % static_cast<std::uint64_t>(players));
        const auto start = Clock::now();
        benchmark::DoNotOptimize(board.Top(kBoard, kTopRows));
        benchmark::DoNotOptimize(board.Standing(kBoard, asker));
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    ReportPercentiles(state, ms);
}
BENCHMARK(BM_BoardRequest_SubmissionTable)->Arg(100000)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_BoardRequest_BestPerPlayer(benchmark::State& state) {
    const std::int64_t players = state.range(0);
    SubmissionTableFile file(players);
    file.CloseTables();
    const auto opening = Clock::now();
    const std::unique_ptr<multiplayer::ServerLeaderboard> board = multiplayer::ServerLeaderboard::Open(file.Path());
    if (!board) std::abort();
    const double takeover = std::chrono::duration<double>(Clock::now() - opening).count();
    std::mt19937_64 random(1);
    std::vector<double> ms;
    for (auto _ : state) {
        const std::string asker = "player" + std::to_string(1 + random() % static_cast<std::uint64_t>(players));
        const auto start = Clock::now();
        const multiplayer::BoardPage page = board->Page(kBoard, kTopRows, &asker);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (page.rows.size() != kTopRows || !page.own) std::abort();
    }
    ReportPercentiles(state, ms);
    state.counters["takeover_s"] = takeover;
}
BENCHMARK(BM_BoardRequest_BestPerPlayer)->Arg(10000)->Arg(1000000)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
