// The room server's answer to a board request on a large shared board: the top 50 and the asker's own row, the
// asker drawn at random from every player on the board. "SubmissionTable" reads the way the older server did,
// ranking every submission of the board on each read; "BestPerPlayer" reads the server's tables of each
// player's best, taken over at opening from a file of the older kind. Each board holds one submission per
// player. Figures: request_p50_ms and request_p99_ms over the timed requests; takeover_s, the opening that
// moves the older table over.
//
// ScoreFloodBesideAProbe: 20 players each send 90 scores a second (inside their rate) for 3.5 s to a room
// server on this thread, fed the way its loop is, while a probe asks for the board every 100 ms. Figures: the
// probe's answers within 1 s of asking (of 35) and its p99 wait; the scores answered as stored by the end and
// the p99 wait for a score's answer; what the server refused, rate-limited or found malformed (all 0 when
// the feed is right).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchSize.h"
#include "engine/core/Log.h"
#include "kits/mobile/LocalLeaderboard.h"
#include "kits/mobile/SaveTables.h"
#include "kits/multiplayer/RoomServer.h"
#include "kits/multiplayer/ServerLeaderboard.h"
#include "tests/kits/multiplayer/RecordingServerTransport.h"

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
BENCHMARK(BM_BoardRequest_SubmissionTable)->Arg(bench::Sized(100000, 1000))->Arg(bench::Sized(1000000, 2000))->Iterations(bench::Sized(5, 1))->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_BoardRequest_BestPerPlayer)->Arg(bench::Sized(10000, 1000))->Arg(bench::Sized(1000000, 2000))->Iterations(bench::Sized(20000, 5))->Unit(benchmark::kMicrosecond);

double PercentileOf(std::vector<double> values, std::size_t percent) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

void BM_ScoreFloodBesideAProbe(benchmark::State& state) {
    using namespace multiplayer;
    constexpr int kScorers = 20;
    constexpr double kScoresPerSecond = 90.0;
    const int kProbes = bench::Sized(35, 3);
    constexpr auto kProbeEvery = std::chrono::milliseconds(100);
    const auto kFlood = std::chrono::milliseconds(bench::Sized(3500, 300));
    constexpr auto kProbeGivesUp = std::chrono::milliseconds(1000);

    SubmissionTableFile file(1);
    file.CloseTables();
    const std::unique_ptr<ServerLeaderboard> board = ServerLeaderboard::Open(file.Path());
    if (!board) std::abort();
    testing::RecordingServerTransport transport;
    InMemoryRoomDirectory directory;
    RoomServer server(transport, directory, ServerSettings{}, board.get());
    const auto msSince = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    const auto nowMs = [] {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    };
    const auto deliver = [&](PeerId peer, const ClientMessage& message) {
        TransportEvent event;
        event.kind = TransportEvent::Kind::Received;
        event.peer = peer;
        const std::vector<std::uint8_t> bytes = Encode(message);
        event.data = bytes;
        server.Handle(event, nowMs());
    };
    constexpr PeerId kProbe = kScorers + 1;
    for (PeerId peer = 1; peer <= kProbe; ++peer) {
        TransportEvent connected;
        connected.kind = TransportEvent::Kind::Connected;
        connected.peer = peer;
        server.Handle(connected, nowMs());
        deliver(peer, Hello{kProtocolMagic, kProtocolVersion, "player" + std::to_string(peer)});
    }

    std::vector<double> probeWaits, scoreWaits;
    int probesInTime = 0;
    std::size_t scoresStored = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const auto scoreEvery = std::chrono::duration<double>(1.0 / kScoresPerSecond);
        // Each player's scores are due on its own beat, spread over the interval.
        std::vector<std::uint32_t> sent(kScorers, 0);
        const auto scoreDue = [&](int scorer, std::uint32_t n) {
            return start + std::chrono::duration_cast<Clock::duration>(scoreEvery * (n + scorer / double(kScorers)));
        };
        int probesSent = 0;
        const auto probeDue = [&](int n) { return start + kProbeEvery / 2 + kProbeEvery * n; };
        const auto collectScoreAnswers = [&] {
            const Clock::time_point at = Clock::now();
            for (PeerId peer = 1; peer <= kScorers; ++peer) {
                for (const ServerMessage& message : transport.inbox[peer])
                    if (const auto* answer = std::get_if<ScoreSubmitted>(&message); answer && answer->stored) {
                        ++scoresStored;
                        scoreWaits.push_back(msSince(scoreDue(static_cast<int>(peer) - 1, answer->request), at));
                    }
                transport.inbox[peer].clear();
            }
        };
        while (Clock::now() < start + kFlood + kProbeGivesUp) {
            const Clock::time_point now = Clock::now();
            bool due = false;
            for (int scorer = 0; scorer < kScorers; ++scorer)
                while (scoreDue(scorer, sent[scorer]) <= now && scoreDue(scorer, sent[scorer]) < start + kFlood) {
                    deliver(static_cast<PeerId>(scorer + 1),
                            SubmitScore{sent[scorer], kBoard, static_cast<std::int64_t>(sent[scorer]) * 37 % 10007});
                    ++sent[scorer];
                    due = true;
                }
            while (probesSent < kProbes && probeDue(probesSent) <= now) {
                deliver(kProbe, RequestLeaderboard{static_cast<std::uint32_t>(probesSent), kBoard, 50});
                const double waited = msSince(probeDue(probesSent), Clock::now());
                probeWaits.push_back(waited);
                if (waited <= std::chrono::duration<double, std::milli>(kProbeGivesUp).count()) ++probesInTime;
                transport.inbox[kProbe].clear();
                ++probesSent;
                due = true;
            }
            server.Tick(nowMs());
            collectScoreAnswers();
            if (!due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    state.counters["probe_in_time"] = probesInTime;
    state.counters["refused"] = static_cast<double>(server.Stats().refused);
    state.counters["rate_limited"] = static_cast<double>(server.Stats().rateLimited);
    state.counters["malformed"] = static_cast<double>(server.Stats().malformed);
    state.counters["probe_p99_ms"] = PercentileOf(probeWaits, 99);
    state.counters["scores_stored"] = static_cast<double>(scoresStored);
    state.counters["score_answer_p99_ms"] = PercentileOf(scoreWaits, 99);
}
BENCHMARK(BM_ScoreFloodBesideAProbe)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
