// countersteer-rooms: the room server the game's online mode connects to, and the keeper of the shared
// leaderboards in an SQLite file of its own. With --redis, several servers share one Redis instead: its room
// directory lists every server's rooms in each lobby (a join of a room another server hosts is redirected there),
// and its leaderboards are every server's. Runs in the foreground, writes a line log to stderr, and closes its
// rooms and exits 0 on SIGTERM or SIGINT.

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "apps/countersteer-rooms/LeaderboardWriteCheck.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "kits/multiplayer/ConnectionSettings.h"
#include "kits/multiplayer/EnetTransport.h"
#include "kits/multiplayer/RoomServer.h"
#include "kits/multiplayer/ServerLeaderboard.h"
#include "kits/redisrooms/RedisLeaderboard.h"
#include "kits/redisrooms/RedisLink.h"
#include "kits/redisrooms/RedisRoomDirectory.h"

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

/// An eventfd another thread raises to end the loop's wait for the network early.
class WakeUp {
public:
    WakeUp() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~WakeUp() {
        if (fd >= 0) close(fd);
    }
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;
    bool Valid() const { return fd >= 0; }
    int Fd() const { return fd; }
    void Raise() const {
        const std::uint64_t one = 1;
        // It fails only when the count is full, and then the loop is woken already.
        if (write(fd, &one, sizeof one) < 0) return;
    }

private:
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
    std::optional<redisrooms::RedisAddress> redis;  ///< the shared directory and boards; none: this server's own
    std::string publicAddress;  ///< where players reach this server; empty: the bind address and the port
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
    auto* leaderboard =
        cli.add_option("--leaderboard", out.leaderboard,
                       "SQLite file of the shared leaderboards, created when missing; its folder must exist (default: " +
                           DefaultLeaderboardPath().string() + ")")
            ->check([](const std::string& text) { return text.empty() ? std::string("must name a file") : std::string(); });
    std::string redis;
    cli.add_option("--redis", redis,
                   "Redis that keeps the room directory and the shared leaderboards of every server naming it, in "
                   "place of this server's own: HOST:PORT or redis://[:PASSWORD@]HOST[:PORT][/DB]. It must sync its "
                   "append-only file before it answers (appendonly yes, appendfsync always)")
        ->excludes(leaderboard);
    cli.add_option("--public-address", out.publicAddress,
                   "With --redis: HOST[:PORT] where players reach this server, as the other servers' redirects name "
                   "it (default: the --bind address, else 127.0.0.1, and the port listened on)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return cli.exit(error);
    }
    if (!redis.empty()) {
        std::string error;
        out.redis = redisrooms::ParseRedisAddress(redis, error);
        if (!out.redis) {
            std::fprintf(stderr, "--redis: %s\n", error.c_str());
            return 2;
        }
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

void LogStats(const multiplayer::RoomServer& server, const redisrooms::RedisRoomDirectory* shared) {
    const multiplayer::ServerStats& s = server.Stats();
    std::string line = "clients " + std::to_string(server.ClientCount()) + ", rooms " +
                       std::to_string(server.RoomCount()) + ", received " + std::to_string(s.received) + ", relayed " +
                       std::to_string(s.relayed) + ", malformed " + std::to_string(s.malformed) + ", rate-limited " +
                       std::to_string(s.rateLimited) + ", refused " + std::to_string(s.refused) + ", dropped clients " +
                       std::to_string(s.droppedClients);
    if (shared) {
        const redisrooms::DirectoryStats d = shared->Stats();
        line += ", directory writes " + std::to_string(d.writes) + ", directory reads " + std::to_string(d.reads) +
                ", other servers' rooms " + std::to_string(d.otherRooms);
    }
    engine::Log::Info(kTag, line);
}

/// Why the Redis at `address` cannot keep what the server acknowledges; nothing when it can. A Redis that keeps
/// CONFIG to itself is taken at its operator's word, with a warning.
std::optional<std::string> WhyRedisCannotKeepScores(const redisrooms::RedisAddress& address) {
    redisrooms::RedisLink link(address);
    std::string error;
    if (!link.Connect(error)) return "cannot reach it: " + error;
    const auto replies = link.Run({{"CONFIG", "GET", "appendonly"}, {"CONFIG", "GET", "appendfsync"}}, error);
    if (!replies) return "it stopped answering: " + error;
    std::map<std::string, std::string> config;
    for (const redisrooms::RedisReply& reply : *replies) {
        if (reply.type == redisrooms::RedisReply::Type::Error) {
            engine::Log::Warning(kTag, "Redis at " + address.Shown() + " does not show its configuration (" + reply.text +
                                           "); it must run with appendonly yes and appendfsync always");
            return std::nullopt;
        }
        if (reply.elements.size() == 2) config[reply.elements[0].text] = reply.elements[1].text;
    }
    if (config["appendonly"] != "yes" || config["appendfsync"] != "always")
        return "it runs with appendonly " + config["appendonly"] + " and appendfsync " + config["appendfsync"] +
               ", so a score it answered for may be lost; it needs appendonly yes and appendfsync always";
    return std::nullopt;
}

/// Where players reach this server: --public-address, with the port listened on when it names none.
std::optional<multiplayer::ServerAddress> PublicAddress(const Options& options, std::uint16_t port) {
    multiplayer::ServerAddress address{options.listen.bindAddress.empty() ? "127.0.0.1" : options.listen.bindAddress, port};
    if (options.publicAddress.empty()) return address;
    std::string error;
    // The same HOST[:PORT] form as Redis's own address.
    const auto parsed = redisrooms::ParseRedisAddress(options.publicAddress, error);
    if (!parsed) {
        engine::Log::Error(kTag, "--public-address: " + error);
        return std::nullopt;
    }
    address.host = parsed->host;
    if (options.publicAddress.find(':') != std::string::npos) address.port = parsed->port;
    return address;
}

/// Runs the rooms until SIGTERM or SIGINT; the exit code.
int Serve(const Options& options, StopSignals& signals, multiplayer::EnetServerTransport& transport,
          multiplayer::RoomDirectory& directory, multiplayer::SharedBoard& leaderboard,
          const redisrooms::RedisRoomDirectory* shared) {
    multiplayer::RoomServer server(transport, directory, options.rules, &leaderboard);
    engine::Log::Info(kTag, "listening on UDP port " + std::to_string(transport.Port()) + ", protocol " +
                                std::to_string(multiplayer::kProtocolVersion));

    const auto statsEveryMs = static_cast<std::uint64_t>(options.statsIntervalSeconds * 1000.0);
    std::uint64_t lastStats = NowMs();
    int stopSignal = 0;
    while (stopSignal == 0) {
        multiplayer::TransportEvent event;
        // Wait a little for the first event, then take in whatever else is there, for a while at most: a flood
        // of events must not keep the rules' clock (time-outs, the lobby) from running.
        const std::uint64_t pollUntil = NowMs() + kLongestPollMs;
        for (int wait = 5; NowMs() < pollUntil && transport.Poll(event, wait); wait = 0) server.Handle(event, NowMs());
        const std::uint64_t now = NowMs();
        server.Tick(now);
        transport.Flush();
        if (statsEveryMs > 0 && now - lastStats >= statsEveryMs) {
            lastStats = now;
            LogStats(server, shared);
        }
        stopSignal = signals.Take();
    }

    engine::Log::Info(kTag, std::string("stopping on ") + (stopSignal == SIGTERM ? "SIGTERM" : "SIGINT"));
    server.Shutdown();
    // Give the farewells a moment to leave before the socket closes.
    const std::uint64_t until = NowMs() + 200;
    multiplayer::TransportEvent event;
    while (NowMs() < until && server.ClientCount() > 0)
        if (transport.Poll(event, 10)) server.Handle(event, NowMs());
    LogStats(server, shared);
    engine::Log::Info(kTag, "stopped");
    return 0;
}

/// The server of several that share the Redis the options name.
int RunShared(const Options& options, StopSignals& signals) {
    if (const auto refused = WhyRedisCannotKeepScores(*options.redis)) {
        engine::Log::Error(kTag, "cannot keep the room directory and the shared leaderboards in Redis at " +
                                     options.redis->Shown() + " (" + *refused + "); not starting");
        return 1;
    }
    std::string error;
    auto transport = multiplayer::EnetServerTransport::Listen(options.listen, error);
    if (!transport) {
        engine::Log::Error(kTag, error);
        return 1;
    }
    const std::optional<multiplayer::ServerAddress> self = PublicAddress(options, transport->Port());
    if (!self) return 2;
    // The Redis threads wake the loop when they have answers, so a page read there goes out at once. Made before
    // them, so it outlives them.
    const WakeUp wake;
    if (!wake.Valid()) {
        engine::Log::Error(kTag, "cannot make the event the Redis threads wake the server with");
        return 1;
    }
    transport->WakeOn(wake.Fd());
    const auto answered = [&wake] { wake.Raise(); };
    redisrooms::RedisLeaderboard leaderboard(*options.redis, answered);
    redisrooms::RedisRoomDirectory directory(*options.redis, *self, {}, answered);
    engine::Log::Info(kTag, "room directory and shared leaderboards in Redis at " + options.redis->Shown() +
                                ", players redirected here reach " + self->host + ":" + std::to_string(self->port));
    const int exit = Serve(options, signals, *transport, directory, leaderboard, &directory);
    transport->WakeOn(-1);
    return exit;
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
    if (options.redis) return RunShared(options, signals);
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
    engine::Log::Info(kTag, "shared leaderboard in " + options.leaderboard.string());
    return Serve(options, signals, *transport, directory, *leaderboard, nullptr);
}
