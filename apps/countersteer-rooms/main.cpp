// countersteer-rooms: the room server the game's online mode connects to, and the keeper of the shared
// leaderboards in an SQLite file of its own. Runs in the foreground, writes a line log to stderr, and closes its
// rooms and exits 0 on SIGTERM or SIGINT.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

#include "apps/countersteer-rooms/LeaderboardWriteCheck.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "kits/multiplayer/ConnectionSettings.h"
#include "kits/multiplayer/EnetTransport.h"
#include "kits/multiplayer/RoomServer.h"
#include "kits/multiplayer/ServerLeaderboard.h"

namespace {

constexpr const char* kTag = "rooms";
constexpr std::uint64_t kLongestPollMs = 50;

std::uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

/// SIGTERM and SIGINT, taken as readable events rather than handlers, so stopping needs no global flag.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&mask);
        sigaddset(&mask, SIGTERM);
        sigaddset(&mask, SIGINT);
        sigprocmask(SIG_BLOCK, &mask, nullptr);
        fd = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    ~StopSignals() {
        if (fd >= 0) close(fd);
    }
    bool Valid() const { return fd >= 0; }
    /// The signal that arrived, or 0.
    int Take() {
        signalfd_siginfo info{};
        return read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
    }

private:
    sigset_t mask{};
    int fd = -1;
};

/// Beside the game's own save: $XDG_DATA_HOME/countersteer/rooms-leaderboard.sqlite.
std::filesystem::path DefaultLeaderboardPath() {
    return engine::PreferenceStore::DefaultPath().parent_path() / "rooms-leaderboard.sqlite";
}

// ENet numbers a host's peers in 12 bits; a few of them stay free for connections on their way out.
constexpr std::size_t kEnetPeerLimit = 4095;
constexpr std::size_t kPeersLeavingSpare = 16;

struct Options {
    multiplayer::EnetServerOptions listen{"", multiplayer::kDefaultServerPort, 4000, 32};
    multiplayer::ServerSettings rules;
    double maxPlayerTtlSeconds = 300.0;
    double statsIntervalSeconds = 60.0;
    double greetingTimeoutSeconds = 5.0;
    std::filesystem::path leaderboard;  ///< empty: DefaultLeaderboardPath()
};

std::optional<int> Parse(int argc, char** argv, Options& out) {
    CLI::App cli{"countersteer-rooms: the room server of Countersteer's online mode"};
    cli.add_option("--port", out.listen.port, "UDP port to listen on; 0 picks a free one (default " +
                                                  std::to_string(multiplayer::kDefaultServerPort) + ")");
    cli.add_option("--bind", out.listen.bindAddress, "Address to listen on (default: every interface)");
    cli.add_option("--max-clients", out.rules.maxClients, "Greeted clients at most (default 3800)")
        ->check(CLI::Range(1, 4000));
    cli.add_option("--max-half-open", out.rules.maxHalfOpen,
                   "Connections that have not greeted yet, at most, apart from the clients' places (default 256)")
        ->check(CLI::Range(1, 4000));
    cli.add_option("--greeting-timeout", out.greetingTimeoutSeconds,
                   "Seconds a connection may take to greet before it is dropped (default 5)")
        ->check(CLI::Range(0.1, 600.0));
    cli.add_option("--max-per-address", out.listen.maxPeersPerAddress,
                   "Connections from one IP address at most, greeted or not (default 32)")
        ->check(CLI::Range(1, 4095));
    cli.add_option("--max-score", out.rules.maxScore,
                   "Highest score a race can earn; higher scores are refused (default 1000000)")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{2147483647}));
    cli.add_option("--highest-level", out.rules.highestLevel,
                   "Build index of the last track a room may load: 1 the garage, 2 and up the tracks (default 4)")
        ->check(CLI::Range(1, 1000));
    cli.add_option("--max-rooms", out.rules.maxRooms, "Rooms at most")->check(CLI::PositiveNumber);
    cli.add_option("--max-player-ttl", out.maxPlayerTtlSeconds,
                   "Seconds at most that a player who left as inactive keeps its place")
        ->check(CLI::Range(0.0, 86400.0));
    cli.add_option("--rate", out.rules.messagesPerSecond, "Messages per second one client may send, sustained")
        ->check(CLI::Range(1.0, 10000.0));
    cli.add_option("--stats-interval", out.statsIntervalSeconds, "Seconds between statistics lines in the log; 0: none")
        ->check(CLI::Range(0.0, 86400.0));
    cli.add_option("--leaderboard", out.leaderboard,
                   "SQLite file of the shared leaderboards, created when missing; its folder must exist (default: " +
                       DefaultLeaderboardPath().string() + ")")
        ->check([](const std::string& text) { return text.empty() ? std::string("must name a file") : std::string(); });
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return cli.exit(error);
    }
    // Room for every greeted and every half-open connection, and a few more, so that the extra ones hear why.
    out.listen.maxPeers = out.rules.maxClients + out.rules.maxHalfOpen + kPeersLeavingSpare;
    if (out.listen.maxPeers > kEnetPeerLimit) {
        std::fprintf(stderr, "--max-clients and --max-half-open come to %zu; together they may be at most %zu\n",
                     out.rules.maxClients + out.rules.maxHalfOpen, kEnetPeerLimit - kPeersLeavingSpare);
        return 2;
    }
    out.rules.greetingTimeoutMs = static_cast<std::uint32_t>(out.greetingTimeoutSeconds * 1000.0);
    out.rules.messageBurst = 2.0 * out.rules.messagesPerSecond;
    out.rules.maxPlayerTtlMs = static_cast<std::uint32_t>(out.maxPlayerTtlSeconds * 1000.0);
    return std::nullopt;
}

void LogStats(const multiplayer::RoomServer& server) {
    const multiplayer::ServerStats& s = server.Stats();
    engine::Log::Info(kTag, "clients " + std::to_string(server.ClientCount()) + ", rooms " +
                                std::to_string(server.RoomCount()) + ", received " + std::to_string(s.received) +
                                ", relayed " + std::to_string(s.relayed) + ", malformed " + std::to_string(s.malformed) +
                                ", rate-limited " + std::to_string(s.rateLimited) + ", refused " +
                                std::to_string(s.refused) + ", dropped clients " + std::to_string(s.droppedClients));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto exit = Parse(argc, argv, options)) return *exit;

    StopSignals signals;
    if (!signals.Valid()) {
        engine::Log::Error(kTag, "cannot watch for SIGTERM and SIGINT");
        return 1;
    }
    // A server that cannot keep the scores it acknowledges must not run at all. The default file's folder is
    // made on the first start; a file named on the command line must lie in a folder that exists.
    if (options.leaderboard.empty()) {
        options.leaderboard = DefaultLeaderboardPath();
        std::error_code ignored;  // Open reports a folder it cannot create
        std::filesystem::create_directories(options.leaderboard.parent_path(), ignored);
    }
    const auto leaderboard = multiplayer::ServerLeaderboard::Open(options.leaderboard);
    if (!leaderboard) {
        engine::Log::Error(kTag, "cannot keep the shared leaderboard in " + options.leaderboard.string() +
                                     "; not starting (choose another file with --leaderboard)");
        return 1;
    }
    if (const auto refused = WhyLeaderboardCannotBeWritten(options.leaderboard)) {
        engine::Log::Error(kTag, "cannot write the shared leaderboard in " + options.leaderboard.string() + " (" +
                                     *refused + "); not starting (choose another file with --leaderboard)");
        return 1;
    }
    std::string error;
    auto transport = multiplayer::EnetServerTransport::Listen(options.listen, error);
    if (!transport) {
        engine::Log::Error(kTag, error);
        return 1;
    }
    multiplayer::InMemoryRoomDirectory directory;
    multiplayer::RoomServer server(*transport, directory, options.rules, leaderboard.get());
    engine::Log::Info(kTag, "shared leaderboard in " + options.leaderboard.string());
    engine::Log::Info(kTag, "listening on UDP port " + std::to_string(transport->Port()) + ", protocol " +
                                std::to_string(multiplayer::kProtocolVersion));

    const auto statsEveryMs = static_cast<std::uint64_t>(options.statsIntervalSeconds * 1000.0);
    std::uint64_t lastStats = NowMs();
    int stopSignal = 0;
    while (stopSignal == 0) {
        multiplayer::TransportEvent event;
        // Wait a little for the first event, then take in whatever else is there, for a while at most: a flood
        // of events must not keep the rules' clock (time-outs, the lobby) from running.
        const std::uint64_t pollUntil = NowMs() + kLongestPollMs;
        for (int wait = 5; NowMs() < pollUntil && transport->Poll(event, wait); wait = 0) server.Handle(event, NowMs());
        const std::uint64_t now = NowMs();
        server.Tick(now);
        transport->Flush();
        if (statsEveryMs > 0 && now - lastStats >= statsEveryMs) {
            lastStats = now;
            LogStats(server);
        }
        stopSignal = signals.Take();
    }

    engine::Log::Info(kTag, std::string("stopping on ") + (stopSignal == SIGTERM ? "SIGTERM" : "SIGINT"));
    server.Shutdown();
    // Give the farewells a moment to leave before the socket closes.
    const std::uint64_t until = NowMs() + 200;
    multiplayer::TransportEvent event;
    while (NowMs() < until && server.ClientCount() > 0)
        if (transport->Poll(event, 10)) server.Handle(event, NowMs());
    LogStats(server);
    engine::Log::Info(kTag, "stopped");
    return 0;
}
