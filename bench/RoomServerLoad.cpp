// countersteer_room_load: the countersteer-rooms program under two hostile loads on loopback, each bounded in
// time, with the figures printed as "name value" lines.
//
//  oversized   40 peers (each from an address of its own, 127.0.1.x) greet and then each send one 31 MB
//              message; the server's peak resident memory (VmHWM) over the run, and how many of the peers the
//              server dropped. Bounded to --seconds (default 20).
//  half_open   4000 connections from 127.0.0.2 that never greet; then one real player from 127.0.0.1 greets,
//              creates a room and is in it: the time that took (or "refused"/"timed out"), how many of the
//              silent ones the server took in, and how many are still connected once the greeting time-out
//              has passed.
//
//  scores      20 greeted players each submit 90 scores a second (under the 100 a second a client may send) to
//              one shared board for --seconds (default 20), while a probe asks for the board every 0.5 s: the
//              probe's answers against its asks and its round trip, and the scores acknowledged as stored.
//  kill9       the same flood, SIGKILLed at a random moment, five times; each time the board file is opened
//              afterwards and every player's best there is checked against the scores it saw acknowledged.
//  reads       a board of 1,000,000 players written into the file before the server starts; one player sends
//              200 board requests (the top 50 and its own place) at once, as its burst allows, while a probe
//              asks for the same every 50 ms: the probe's answers and round trip, and how many of the 200 were
//              answered from the board and how many turned away by the board's work per tick.
//
//
// Several servers sharing one redis-server the harness starts (appendonly, appendfsync always):
//  redis_reads the reads scenario with the board of 1,000,000 players in Redis, written through the servers' own
//              Redis board beforehand, read through a server started with --redis.
//  directory   two servers: 20 times a room is made on A while a player waits in B's lobby: how long until B's
//              lobby lists it; then a player on A joins it directly and a player on B joins it through B's
//              redirect: both joins' times and what the redirect adds.
//  cluster     4 servers of 1000 players each, in rooms of 4 sending car states at 20 Hz: each server's CPU over
//              --seconds once all are in their rooms, first each server on its own (no directory), then all four
//              with --redis; the ratio, and the directory's writes per room and second.
//
// Usage: countersteer_room_load [--rooms PATH] [--seconds S]
//        [oversized|half_open|scores|kill9|reads|redis_reads|directory|cluster]...   (default: oversized and half_open)

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kits/multiplayer/Protocol.h"
#include "kits/multiplayer/RoomClient.h"
#include "kits/multiplayer/ServerLeaderboard.h"
#include "kits/multiplayer/ServerLeaderboardTables.h"
#include "kits/redisrooms/RedisLeaderboard.h"
#include "kits/redisrooms/RedisLink.h"

namespace {

using namespace multiplayer;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// Writes a board file before the server that keeps it starts; false when it could not.
using BoardFiller = std::function<bool(const std::filesystem::path&)>;

/// The room server started on a free port with a leaderboard in a scratch folder; killed when let go of.
class ServerProcess {
public:
    /// With `options` (e.g. --redis), these take the place of the board file's.
    explicit ServerProcess(const std::string& binary, const BoardFiller& fillBoard = {},
                           const std::vector<std::string>& options = {}) {
        // Each server a folder of its own, so that a killed one's board is read by itself.
        std::string folder = (std::filesystem::temp_directory_path() / "room-load-XXXXXX").string();
        if (!mkdtemp(folder.data())) return;
        scratch = folder;
        const std::string board = BoardPath().string();
        if (fillBoard && !fillBoard(BoardPath())) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<std::string> args = {binary, "--port", "0", "--stats-interval", options.empty() ? "0" : "1"};
            if (options.empty()) args.insert(args.end(), {"--leaderboard", board});
            args.insert(args.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        log = fdopen(fds[0], "r");
        // The port is in the line that says it listens.
        const std::regex listening(R"(listening on UDP port (\d+))");
        char line[1024];
        while (log && std::fgets(line, sizeof line, log)) {
            std::cmatch match;
            if (std::regex_search(line, match, listening)) {
                port = static_cast<std::uint16_t>(std::stoi(match[1]));
                break;
            }
        }
        // The rest of the log is drained so the server never blocks on a full pipe; the last statistics line is
        // kept.
        if (log) drain = std::thread([this, file = log] {
            char rest[4096];
            while (std::fgets(rest, sizeof rest, file))
                if (std::strstr(rest, "rooms: clients ")) {
                    std::lock_guard lock(statsMutex);
                    lastStats = rest;
                }
        });
    }
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (drain.joinable()) drain.join();
        if (log) fclose(log);
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    std::uint16_t Port() const { return port; }
    pid_t Pid() const { return pid; }
    /// A number of the last statistics line, e.g. "directory writes"; -1 when there is none yet.
    long long Stat(const std::string& name) {
        std::lock_guard lock(statsMutex);
        std::smatch match;
        if (!std::regex_search(lastStats, match, std::regex(name + " (\\d+)"))) return -1;
        return std::stoll(match[1]);
    }
    std::filesystem::path BoardPath() const { return scratch / "board.sqlite"; }
    /// Sends the signal and reaps the process; its exit code, or -1 when a signal ended it.
    int StopWith(int signal) {
        if (pid <= 0) return -1;
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool Alive() const { return pid > 0 && kill(pid, 0) == 0; }
    /// (MB) a field of /proc/<pid>/status: VmRSS now, VmHWM the peak.
    double MemoryMb(const char* field) const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string name;
        long kb = 0;
        while (status >> name)
            if (name == std::string(field) + ":" && status >> kb) return static_cast<double>(kb) / 1024.0;
        return 0.0;
    }

private:
    std::filesystem::path scratch;
    pid_t pid = -1;
    FILE* log = nullptr;
    std::mutex statsMutex;
    std::string lastStats;
    std::thread drain;
    std::uint16_t port = 0;
};

ENetHost* HostOn(const char* address, std::size_t peers) {
    ENetAddress bind{};
    enet_address_set_host_ip(&bind, address);
    bind.port = 0;
    return enet_host_create(&bind, peers, kChannelCount, 0, 0);
}

ENetPeer* ConnectTo(ENetHost* host, std::uint16_t port) {
    ENetAddress server{};
    enet_address_set_host_ip(&server, "127.0.0.1");
    server.port = port;
    return enet_host_connect(host, &server, kChannelCount, kProtocolVersion);
}

void SendMessage(ENetPeer* peer, const ClientMessage& message) {
    const std::vector<std::uint8_t> bytes = Encode(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
}

void Oversized(const std::string& binary, double seconds) {
    constexpr int kPeers = 40;
    constexpr std::size_t kMessageBytes = 31u << 20;
    ServerProcess server(binary);
    if (server.Port() == 0) return void(std::puts("oversized_error server_did_not_start"));
    const double startMb = server.MemoryMb("VmRSS");
    std::vector<ENetHost*> hosts;
    for (int i = 0; i < kPeers; ++i) {
        const std::string address = "127.0.1." + std::to_string(i + 1);
        ENetHost* host = HostOn(address.c_str(), 1);
        if (!host) return void(std::printf("oversized_error cannot_bind %s\n", address.c_str()));
        ConnectTo(host, server.Port());
        hosts.push_back(host);
    }
    // One message body, shared by every peer's queue.
    ENetPacket* huge = enet_packet_create(nullptr, kMessageBytes, ENET_PACKET_FLAG_RELIABLE);
    std::memset(huge->data, 0x2a, kMessageBytes);
    ++huge->referenceCount;  // kept until the end, whoever else lets go of it
    int connected = 0, dropped = 0;
    double peakMb = 0.0;
    const auto start = Clock::now();
    auto lastSample = start;
    while (SecondsSince(start) < seconds && dropped < kPeers) {
        for (ENetHost* host : hosts) {
            ENetEvent event;
            while (enet_host_service(host, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    ++connected;
                    SendMessage(event.peer, Hello{kProtocolMagic, kProtocolVersion, "load"});
                    enet_peer_send(event.peer, 0, huge);
                } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    ++dropped;
                } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    enet_packet_destroy(event.packet);
                }
            }
        }
        if (Clock::now() - lastSample > std::chrono::milliseconds(100)) {
            lastSample = Clock::now();
            peakMb = std::max(peakMb, server.MemoryMb("VmHWM"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    peakMb = std::max(peakMb, server.MemoryMb("VmHWM"));
    std::printf("oversized_peers %d\noversized_connected %d\noversized_dropped_by_server %d\n", kPeers, connected,
                dropped);
    std::printf("oversized_seconds %.1f\noversized_rss_start_mb %.1f\noversized_peak_rss_mb %.1f\n",
                SecondsSince(start), startMb, peakMb);
    std::printf("oversized_server_alive %d\n", server.Alive() ? 1 : 0);
    for (ENetHost* host : hosts) enet_host_destroy(host);
    enet_packet_destroy(huge);
}

void HalfOpen(const std::string& binary) {
    constexpr int kSilent = 4000;
    ServerProcess server(binary);
    if (server.Port() == 0) return void(std::puts("half_open_error server_did_not_start"));
    ENetHost* flood = HostOn("127.0.0.2", kSilent);
    if (!flood) return void(std::puts("half_open_error cannot_bind 127.0.0.2"));
    for (int i = 0; i < kSilent; ++i) ConnectTo(flood, server.Port());
    int silentConnected = 0;
    int silentDropped = 0;
    auto serviceFlood = [&] {
        ENetEvent event;
        while (enet_host_service(flood, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) ++silentConnected;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) ++silentDropped;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
    };
    // The flood lands first (all of it, or for 8 s); the silent ones then stay connected (their host keeps
    // answering) without a word.
    for (const auto start = Clock::now(); SecondsSince(start) < 8.0 && silentConnected < kSilent;) {
        serviceFlood();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int connectedBeforePlayer = silentConnected - silentDropped;

    ENetHost* player = HostOn("127.0.0.1", 1);
    ConnectTo(player, server.Port());
    const auto joinStart = Clock::now();
    std::string outcome = "timed_out";
    while (outcome == "timed_out" && SecondsSince(joinStart) < 5.0) {
        serviceFlood();
        ENetEvent event;
        while (enet_host_service(player, &event, 1) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                SendMessage(event.peer, Hello{kProtocolMagic, kProtocolVersion, "RealPlayer"});
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                if (outcome == "timed_out") outcome = "disconnected";
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                const auto decoded = DecodeServerMessage({event.packet->data, event.packet->dataLength});
                if (decoded.message && std::holds_alternative<Welcome>(*decoded.message))
                    SendMessage(event.peer, CreateRoom{"Load", kMaxPlayersPerRoom, true, true, 0, {}});
                if (decoded.message && std::holds_alternative<RoomJoined>(*decoded.message)) outcome = "joined";
                if (decoded.message && std::holds_alternative<Refused>(*decoded.message))
                    outcome = "refused (" + std::get<Refused>(*decoded.message).message + ")";
                enet_packet_destroy(event.packet);
            }
        }
    }
    const double joinMs = SecondsSince(joinStart) * 1000.0;
    // Past the greeting time-out, silent connections should be gone.
    for (const auto start = Clock::now(); SecondsSince(start) < 7.0;) {
        serviceFlood();
        enet_host_service(player, nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("half_open_attempted %d\nhalf_open_taken_in %d\n", kSilent, connectedBeforePlayer);
    std::printf("half_open_player %s\nhalf_open_join_ms %.1f\n", outcome.c_str(), joinMs);
    std::printf("half_open_still_connected_7s_later %d\n", silentConnected - silentDropped);
    std::printf("half_open_peak_rss_mb %.1f\n", server.MemoryMb("VmHWM"));
    enet_host_destroy(player);
    enet_host_destroy(flood);
}

// --- Scores under flood -------------------------------------------------------------------------------------

constexpr const char* kFloodBoard = "flood-harbour";

/// What the flood's players and the probe saw.
struct FloodOutcome {
    int greeted = 0;
    long scoresSent = 0, stored = 0, notStored = 0;
    std::map<std::string, std::vector<std::int64_t>> storedScores;  ///< by player, as acknowledged
    int probeSent = 0, probeAnswered = 0, probeAvailable = 0;
    std::vector<double> probeMs;
    double floodSeconds = 0.0;
};

/// One ENet host with one connection to the server, greeted under its own name.
struct FloodClient {
    std::string nickname;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool welcomed = false;
    long sent = 0;
};

/// Takes in what every client's connection has for it: a connection made is greeted, a Welcome marks the client
/// welcomed, and every other message the server sends goes to `onMessage` with the client it came to.
template <class Clients, class OnMessage>
void ServiceClients(Clients& clients, OnMessage onMessage) {
    for (FloodClient& client : clients) {
        ENetEvent event;
        while (client.host && enet_host_service(client.host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                SendMessage(event.peer, Hello{kProtocolMagic, kProtocolVersion, client.nickname, {}});
            if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
            const auto decoded = DecodeServerMessage({event.packet->data, event.packet->dataLength});
            enet_packet_destroy(event.packet);
            if (!decoded.message) continue;
            if (std::holds_alternative<Welcome>(*decoded.message))
                client.welcomed = true;
            else
                onMessage(client, *decoded.message);
        }
    }
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

/// `players` submit `perSecond` rising scores each (1, 2, 3, ...) for `seconds` once all are greeted; a probe
/// asks for the board every 0.5 s. With `killAt`, the server is SIGKILLed that many seconds into the flood and
/// the answers already on their way are taken in for a moment more.
FloodOutcome Flood(ServerProcess& server, int players, double perSecond, double seconds,
                   std::optional<double> killAt = std::nullopt) {
    FloodOutcome out;
    std::vector<FloodClient> clients(static_cast<std::size_t>(players) + 1);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        clients[i].nickname = i < static_cast<std::size_t>(players) ? "Flood" + std::to_string(i) : "Probe";
        clients[i].host = HostOn("127.0.0.1", 1);
        if (clients[i].host) clients[i].peer = ConnectTo(clients[i].host, server.Port());
    }
    FloodClient& probe = clients.back();
    std::map<std::uint32_t, Clock::time_point> probeAsked;
    auto service = [&] {
        ServiceClients(clients, [&](FloodClient& client, const ServerMessage& message) {
            if (const auto* ack = std::get_if<ScoreSubmitted>(&message)) {
                // A score's request number is the score itself.
                if (ack->stored) {
                    ++out.stored;
                    out.storedScores[client.nickname].push_back(ack->request);
                } else {
                    ++out.notStored;
                }
            } else if (const auto* page = std::get_if<LeaderboardPage>(&message)) {
                if (const auto asked = probeAsked.find(page->request); asked != probeAsked.end()) {
                    ++out.probeAnswered;
                    out.probeAvailable += page->available ? 1 : 0;
                    out.probeMs.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - asked->second).count());
                    probeAsked.erase(asked);
                }
            }
        });
    };
    const auto greetStart = Clock::now();
    while (SecondsSince(greetStart) < 5.0 &&
           std::any_of(clients.begin(), clients.end(), [](const FloodClient& c) { return !c.welcomed; })) {
        service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    out.greeted = static_cast<int>(std::count_if(clients.begin(), clients.end(), [](auto& c) { return c.welcomed; }));

    const auto start = Clock::now();
    auto nextProbe = start;
    bool killed = false;
    while (SecondsSince(start) < seconds && !killed) {
        const double elapsed = SecondsSince(start);
        for (std::size_t i = 0; i + 1 < clients.size(); ++i) {
            FloodClient& client = clients[i];
            if (!client.welcomed) continue;
            for (const auto due = static_cast<long>(elapsed * perSecond); client.sent < due;) {
                ++client.sent;
                const auto request = static_cast<std::uint32_t>(client.sent);
                SendMessage(client.peer, SubmitScore{request, kFloodBoard, client.sent});
                ++out.scoresSent;
            }
            enet_host_flush(client.host);
        }
        if (probe.welcomed && Clock::now() >= nextProbe) {
            nextProbe += std::chrono::milliseconds(500);
            const auto request = static_cast<std::uint32_t>(++out.probeSent);
            probeAsked[request] = Clock::now();
            SendMessage(probe.peer, RequestLeaderboard{request, kFloodBoard, 10});
            enet_host_flush(probe.host);
        }
        service();
        if (killAt && elapsed >= *killAt) {
            server.StopWith(SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    out.floodSeconds = SecondsSince(start);
    // The answers still on their way: a moment after a kill, a while for a server that lives.
    for (const auto drain = Clock::now(); SecondsSince(drain) < (killed ? 0.3 : 3.0);) {
        service();
        if (!killed && probeAsked.empty() && out.stored + out.notStored == out.scoresSent) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (FloodClient& client : clients)
        if (client.host) enet_host_destroy(client.host);
    return out;
}

void Scores(const std::string& binary, double seconds) {
    constexpr int kPlayers = 20;
    constexpr double kScoresPerSecond = 90.0;
    ServerProcess server(binary);
    if (server.Port() == 0) return void(std::puts("scores_error server_did_not_start"));
    const FloodOutcome out = Flood(server, kPlayers, kScoresPerSecond, seconds);
    std::printf("scores_players %d\nscores_per_player_per_second %.0f\nscores_greeted %d\n", kPlayers,
                kScoresPerSecond, out.greeted);
    std::printf("scores_seconds %.1f\nscores_sent %ld\nscores_stored %ld\nscores_not_stored %ld\n", out.floodSeconds,
                out.scoresSent, out.stored, out.notStored);
    std::printf("scores_probe_sent %d\nscores_probe_answered %d\nscores_probe_available %d\n", out.probeSent,
                out.probeAnswered, out.probeAvailable);
    std::printf("scores_probe_p50_ms %.2f\nscores_probe_p99_ms %.2f\nscores_probe_max_ms %.2f\n",
                Percentile(out.probeMs, 0.5), Percentile(out.probeMs, 0.99), Percentile(out.probeMs, 1.0));
    std::printf("scores_server_alive %d\n", server.Alive() ? 1 : 0);
}

void KillNine(const std::string& binary, double seconds) {
    constexpr int kRuns = 5;
    constexpr int kPlayers = 20;
    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> moment(0.5, std::max(1.0, seconds));
    long totalStored = 0, totalFound = 0;
    for (int run = 1; run <= kRuns; ++run) {
        ServerProcess server(binary);
        if (server.Port() == 0) return void(std::printf("kill9_error run %d server_did_not_start\n", run));
        const double killAt = moment(random);
        const FloodOutcome out = Flood(server, kPlayers, 90.0, seconds, killAt);
        // The board as the next start finds it.
        const auto board = ServerLeaderboard::Open(server.BoardPath());
        if (!board) return void(std::printf("kill9_error run %d board_does_not_open\n", run));
        long found = 0;
        for (const auto& [player, scores] : out.storedScores) {
            const auto standing = board->Standing(kFloodBoard, player);
            for (const std::int64_t score : scores) found += standing && standing->score >= score ? 1 : 0;
        }
        totalStored += out.stored;
        totalFound += found;
        std::printf("kill9_run %d killed_at_s %.2f sent %ld acknowledged %ld found %ld missing %ld\n", run, killAt,
                    out.scoresSent, out.stored, found, out.stored - found);
        std::fflush(stdout);
    }
    std::printf("kill9_acknowledged %ld\nkill9_found %ld\nkill9_missing %ld\n", totalStored, totalFound,
                totalStored - totalFound);
}

// --- Reads of a large board ---------------------------------------------------------------------------------

constexpr const char* kReadBoard = "reads-quay";

/// `players` bests (Racer1..RacerN, scores spread over 0..69,999 with many ties) written straight into a board
/// file the server's own tables set up, with the per-prefix counts a place is read from; a fill through greeted
/// clients would take minutes at this size.
bool FillBoard(const std::filesystem::path& path, std::int64_t players) {
    if (!ServerLeaderboardTables::OpenForWriting(path)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const std::string board = std::string("'") + kReadBoard + "'";
    std::string sql = "PRAGMA synchronous=OFF; BEGIN;"
                      "INSERT INTO shared_board_best(leaderboard, player, score, reached) "
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(players) + ") SELECT " + board +
                      ", 'Racer' || i, (i * 2654435761) % 70000, i FROM n;";
    // The counts as the server keeps them: per level L, the players whose score >> 8L is each prefix.
    for (int level = 0; level < 8; ++level) {
        const std::string shift = std::to_string(level * 8);
        sql += "INSERT INTO shared_board_counts(leaderboard, level, prefix, players) SELECT leaderboard, " +
               std::to_string(level) + ", score >> " + shift +
               ", count(*) FROM shared_board_best GROUP BY leaderboard, score >> " + shift + ";";
    }
    sql += "UPDATE shared_board_order SET next_reached = " + std::to_string(players + 1) + "; COMMIT;";
    char* message = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "reads: the board fill failed: %s\n", message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

/// The player's place counted row by row in the file, to hold the place the server read from its counts against.
std::int64_t PlaceCounted(const std::filesystem::path& path, const std::string& player) {
    sqlite3* db = nullptr;
    std::int64_t place = 0;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT count(*) + 1 FROM shared_board_best b, shared_board_best me WHERE "
                           "me.leaderboard = ?1 AND me.player = ?2 AND b.leaderboard = ?1 AND "
                           "(b.score > me.score OR (b.score = me.score AND b.reached < me.reached))",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, kReadBoard, -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, player.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) place = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return place;
}

/// One request's fate as the asker saw it.
struct ReadTally {
    int sent = 0, answered = 0, available = 0, refused = 0, fullPages = 0, withOwn = 0;
    std::int32_t ownRank = 0;  ///< as the last page with one said
    std::map<std::uint32_t, Clock::time_point> asked;
    std::vector<double> ms;

    void Answer(const LeaderboardPage& page) {
        const auto it = asked.find(page.request);
        if (it == asked.end()) return;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - it->second).count());
        asked.erase(it);
        ++answered;
        if (!page.available) return void(++refused);
        ++available;
        fullPages += page.rows.size() == Limits::kLeaderboardRows ? 1 : 0;
        withOwn += page.own ? 1 : 0;
        if (page.own) ownRank = page.own->rank;
    }
    void Ask(FloodClient& client, std::uint32_t request) {
        ++sent;
        asked[request] = Clock::now();
        SendMessage(client.peer, RequestLeaderboard{request, kReadBoard,
                                                    static_cast<std::uint8_t>(Limits::kLeaderboardRows)});
    }
};

/// One "name value" line of figures, the name under the scenario's prefix.
void Figure(const std::string& prefix, const char* name, double value, int decimals = 0) {
    std::printf("%s_%s %.*f\n", prefix.c_str(), name, decimals, value);
}

/// The large board's reads through `server`, whose board holds `players` Racer1..RacerN: the flood of 200
/// requests and the probe every 50 ms, with the flooder's place also counted by `placeCounted` (-1: not counted).
void ReadsAgainst(ServerProcess& server, const std::string& prefix, std::int64_t players, double fillSeconds,
                  const std::function<long long(const std::string&)>& placeCounted) {
    constexpr int kFloodRequests = 200;
    constexpr double kProbeSeconds = 3.0, kFloodAt = 0.5;
    if (server.Port() == 0) return void(std::printf("%s_error server_did_not_start\n", prefix.c_str()));
    // Both stand on the board, so each answer also reads a place a long way down.
    FloodClient clients[2] = {{"Racer500000"}, {"Racer250000"}};
    FloodClient& flooder = clients[0];
    FloodClient& probe = clients[1];
    for (FloodClient& client : clients) {
        client.host = HostOn("127.0.0.1", 1);
        if (client.host) client.peer = ConnectTo(client.host, server.Port());
    }
    ReadTally flood, probed;
    int refusedConnections = 0;
    auto service = [&] {
        ServiceClients(clients, [&](FloodClient& client, const ServerMessage& message) {
            if (std::holds_alternative<Refused>(message)) ++refusedConnections;
            if (const auto* page = std::get_if<LeaderboardPage>(&message))
                (&client == &flooder ? flood : probed).Answer(*page);
        });
    };
    for (const auto start = Clock::now(); SecondsSince(start) < 5.0 && !(flooder.welcomed && probe.welcomed);) {
        service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!flooder.welcomed || !probe.welcomed) return void(std::printf("%s_error not_greeted\n", prefix.c_str()));

    const auto start = Clock::now();
    auto nextProbe = start;
    while (SecondsSince(start) < kProbeSeconds) {
        // The greeting long since refilled the burst of 200 a client may send at once: all of them go together.
        if (flood.sent == 0 && SecondsSince(start) >= kFloodAt) {
            for (int i = 1; i <= kFloodRequests; ++i) flood.Ask(flooder, static_cast<std::uint32_t>(i));
            enet_host_flush(flooder.host);
        }
        if (Clock::now() >= nextProbe) {
            nextProbe += std::chrono::milliseconds(50);
            probed.Ask(probe, static_cast<std::uint32_t>(probed.sent + 1));
            enet_host_flush(probe.host);
        }
        service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto allAnswered = [&] { return flood.asked.empty() && probed.asked.empty(); };
    for (const auto drain = Clock::now(); SecondsSince(drain) < 3.0 && !allAnswered();) {
        service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Figure(prefix, "board_players", static_cast<double>(players));
    Figure(prefix, "board_fill_s", fillSeconds, 2);
    Figure(prefix, "flood_sent", flood.sent);
    Figure(prefix, "flood_answered", flood.answered);
    Figure(prefix, "flood_available", flood.available);
    Figure(prefix, "flood_refused", flood.refused);
    Figure(prefix, "flood_full_pages", flood.fullPages);
    Figure(prefix, "flood_with_own_place", flood.withOwn);
    Figure(prefix, "flood_last_answer_ms", Percentile(flood.ms, 1.0), 2);
    Figure(prefix, "flood_own_place", flood.ownRank);
    Figure(prefix, "flood_own_place_counted", static_cast<double>(placeCounted(flooder.nickname)));
    Figure(prefix, "probe_sent", probed.sent);
    Figure(prefix, "probe_answered", probed.answered);
    Figure(prefix, "probe_available", probed.available);
    Figure(prefix, "probe_p50_ms", Percentile(probed.ms, 0.5), 2);
    Figure(prefix, "probe_p99_ms", Percentile(probed.ms, 0.99), 2);
    Figure(prefix, "probe_max_ms", Percentile(probed.ms, 1.0), 2);
    Figure(prefix, "connections_refused", refusedConnections);
    Figure(prefix, "server_alive", server.Alive() ? 1 : 0);
    for (FloodClient& client : clients) enet_host_destroy(client.host);
}

void Reads(const std::string& binary) {
    constexpr std::int64_t kPlayers = 1'000'000;
    const auto fillStart = Clock::now();
    double fillSeconds = 0.0;
    ServerProcess server(binary, [&](const std::filesystem::path& path) {
        const bool ok = FillBoard(path, kPlayers);
        fillSeconds = SecondsSince(fillStart);
        return ok;
    });
    ReadsAgainst(server, "reads", kPlayers, fillSeconds,
                 [&](const std::string& player) { return PlaceCounted(server.BoardPath(), player); });
}

// --- Several servers sharing one Redis ------------------------------------------------------------------------

/// A redis-server on a free loopback port in a scratch folder, syncing its append-only file before it answers, as
/// the room servers require; killed when let go of.
class RedisProcess {
public:
    RedisProcess() {
        std::string folder = (std::filesystem::temp_directory_path() / "room-load-redis-XXXXXX").string();
        if (!mkdtemp(folder.data())) return;
        scratch = folder;
        // A port the kernel hands out, let go of for Redis to take.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        close(fd);
        pid = fork();
        if (pid == 0) {
            const std::string portText = std::to_string(port), log = (scratch / "redis.log").string();
            execlp("redis-server", "redis-server", "--port", portText.c_str(), "--bind", "127.0.0.1", "--dir",
                   scratch.c_str(), "--appendonly", "yes", "--appendfsync", "always", "--save", "", "--logfile",
                   log.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        redisrooms::RedisLink link({"127.0.0.1", port, {}, 0});
        std::string error;
        for (const auto start = Clock::now(); SecondsSince(start) < 5.0 && !ready;
             std::this_thread::sleep_for(std::chrono::milliseconds(20)))
            ready = link.Connect(error);
    }
    ~RedisProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    bool Ready() const { return ready; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    redisrooms::RedisAddress Parsed() const { return {"127.0.0.1", port, {}, 0}; }

private:
    std::filesystem::path scratch;
    std::uint16_t port = 0;
    pid_t pid = -1;
    bool ready = false;
};

/// The board of a million players in Redis, written through the board the servers use (every write synced, as
/// always), then read through a server as `reads` does.
void RedisReads(const std::string& binary) {
    constexpr std::int64_t kPlayers = 1'000'000;
    RedisProcess redis;
    if (!redis.Ready()) return void(std::puts("redis_reads_error redis_did_not_start"));
    const auto fillStart = Clock::now();
    {
        redisrooms::RedisLeaderboard board(redis.Parsed());
        for (std::int64_t i = 1; i <= kPlayers; ++i) {
            // The scores the file's fill gives, in the order of the players.
            while (!board.QueueScore(kReadBoard, "Racer" + std::to_string(i), (i * 2654435761LL) % 70000)) {
                board.WaitForWrites();
                board.TakeWritten();
            }
            if (i % 4096 == 0) board.TakeWritten();
        }
        board.WaitForWrites();
    }
    const double fillSeconds = SecondsSince(fillStart);
    ServerProcess server(binary, {}, {"--redis", redis.Address()});
    ReadsAgainst(server, "redis_reads", kPlayers, fillSeconds, [&](const std::string& player) -> long long {
        // Counted the long way: every player with a better score, or the same one reached earlier.
        const std::int64_t me = std::stoll(player.substr(5));
        const std::int64_t mine = (me * 2654435761LL) % 70000;
        long long place = 1;
        for (std::int64_t i = 1; i <= kPlayers; ++i) {
            const std::int64_t score = (i * 2654435761LL) % 70000;
            place += score > mine || (score == mine && i < me) ? 1 : 0;
        }
        return place;
    });
}

/// (ms) since `start`.
double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

/// A player in this process, with what its server told it.
struct Watcher final : RoomCallbacks {
    RoomClient client;
    bool welcomed = false, joined = false, left = false;
    std::map<std::string, RoomListing> lobby;
    explicit Watcher(const std::string& nickname) {
        client.AddCallbackTarget(*this);
        client.SetNickname(nickname);
    }
    void OnConnectedToMasterServer() override { welcomed = true; }
    void OnRoomJoined() override { joined = true; }
    void OnRoomLeft() override { left = true; }
    void OnRoomListChanged(const std::vector<RoomInfo>& rooms) override {
        for (const RoomInfo& room : rooms)
            if (room.removedFromList) lobby.erase(room.name);
            else lobby[room.name] = room;
    }
};

bool Pump(const std::vector<Watcher*>& players, const std::function<bool()>& done, double seconds = 5.0) {
    for (const auto start = Clock::now(); SecondsSince(start) < seconds;) {
        for (Watcher* player : players) player->client.Service();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

/// Two servers on one Redis: how long a room made on A takes to show in B's lobby, and what a join through B's
/// redirect costs next to a join made on A directly, over `rounds` rooms.
void Directory(const std::string& binary, int rounds) {
    RedisProcess redis;
    if (!redis.Ready()) return void(std::puts("directory_error redis_did_not_start"));
    ServerProcess a(binary, {}, {"--redis", redis.Address()}), b(binary, {}, {"--redis", redis.Address()});
    if (a.Port() == 0 || b.Port() == 0) return void(std::puts("directory_error server_did_not_start"));
    Watcher host("Host"), watcher("Watcher"), direct("Direct"), redirected("Redirected");
    const std::vector<Watcher*> all{&host, &watcher, &direct, &redirected};
    host.client.ConnectUsingSettings({"127.0.0.1", a.Port()});
    direct.client.ConnectUsingSettings({"127.0.0.1", a.Port()});
    watcher.client.ConnectUsingSettings({"127.0.0.1", b.Port()});
    if (!Pump(all, [&] { return host.welcomed && direct.welcomed && watcher.welcomed; }))
        return void(std::puts("directory_error not_greeted"));
    watcher.client.JoinLobby();
    std::vector<double> listedMs, directMs, redirectedMs;
    for (int round = 0; round < rounds; ++round) {
        const std::string name = "Probe " + std::to_string(round);
        redirected.welcomed = redirected.joined = direct.joined = false;
        redirected.client.Disconnect();
        Pump(all, [&] { return redirected.client.State() == ClientState::Disconnected; });
        redirected.client.ConnectUsingSettings({"127.0.0.1", b.Port()});
        if (!Pump(all, [&] { return redirected.welcomed; })) break;
        const auto created = Clock::now();
        host.joined = false;
        RoomOptions options;
        options.maxPlayers = 4;
        host.client.CreateRoom(name, options);
        if (!Pump(all, [&] { return watcher.lobby.count(name) > 0 && watcher.lobby[name].playerCount == 1; })) break;
        listedMs.push_back(MsSince(created));
        const auto joinDirect = Clock::now();
        direct.client.JoinRoom(name);
        if (!Pump(all, [&] { return direct.joined; })) break;
        directMs.push_back(MsSince(joinDirect));
        const auto joinRedirected = Clock::now();
        redirected.client.JoinRoom(name);
        if (!Pump(all, [&] { return redirected.joined; })) break;
        redirectedMs.push_back(MsSince(joinRedirected));
        for (Watcher* player : {&host, &direct, &redirected}) {
            player->left = false;
            player->client.LeaveRoom();
        }
        Pump(all, [&] { return host.left && direct.left && redirected.left; });
    }
    std::printf("directory_rounds %zu\n", redirectedMs.size());
    std::printf("directory_listed_elsewhere_p50_ms %.1f\ndirectory_listed_elsewhere_max_ms %.1f\n",
                Percentile(listedMs, 0.5), Percentile(listedMs, 1.0));
    std::printf("directory_join_direct_p50_ms %.2f\ndirectory_join_direct_max_ms %.2f\n", Percentile(directMs, 0.5),
                Percentile(directMs, 1.0));
    std::printf("directory_join_redirected_p50_ms %.2f\ndirectory_join_redirected_max_ms %.2f\n",
                Percentile(redirectedMs, 0.5), Percentile(redirectedMs, 1.0));
    std::printf("directory_redirect_adds_p50_ms %.2f\n", Percentile(redirectedMs, 0.5) - Percentile(directMs, 0.5));
}

/// (s) the CPU time a process has used, user and system: all threads, or with `mainThread` its main thread's.
double CpuSeconds(pid_t pid, bool mainThread = false) {
    const std::string folder = "/proc/" + std::to_string(pid) + (mainThread ? "/task/" + std::to_string(pid) : "");
    std::ifstream stat(folder + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/// `players` racing players of one server in rooms of four, each sending its car's state 20 times a second, on
/// a thread of its own. ENet connections come from addresses 127.<block>.x.y, 25 to an address, under the
/// server's limit per address.
class CarLoad {
public:
    static constexpr std::size_t kPerAddress = 25;
    CarLoad(std::uint16_t port, int players, int block) : port(port) {
        for (int i = 0; i < players; ++i) {
            if (i % static_cast<int>(kPerAddress) == 0) {
                const int host = i / static_cast<int>(kPerAddress) + 1;
                const std::string address = "127." + std::to_string(block) + "." + std::to_string(host / 250) + "." +
                                            std::to_string(host % 250 + 1);
                hosts.push_back(HostOn(address.c_str(), kPerAddress));
            }
            Car car;
            car.index = i;
            car.nickname = "S" + std::to_string(block) + "P" + std::to_string(i);
            car.room = "S" + std::to_string(block) + " room " + std::to_string(i / 4);
            cars.push_back(car);
        }
        for (std::size_t i = 0; i < cars.size(); ++i) {
            ENetHost* host = hosts[i / kPerAddress];
            if (!host) continue;
            ENetAddress server{};
            enet_address_set_host_ip(&server, "127.0.0.1");
            server.port = port;
            cars[i].peer = enet_host_connect(host, &server, kChannelCount, kProtocolVersion);
            if (cars[i].peer) cars[i].peer->data = &cars[i];
        }
        thread = std::thread([this] { Run(); });
    }
    ~CarLoad() {
        stopping = true;
        thread.join();
        for (ENetHost* host : hosts)
            if (host) enet_host_destroy(host);
    }
    int InRooms() const { return inRooms.load(); }
    long long StatesReceived() const { return statesReceived.load(); }

private:
    struct Car {
        int index = 0;
        std::string nickname, room;
        ENetPeer* peer = nullptr;
        bool welcomed = false, asked = false, inRoom = false;
        std::int32_t actor = 0;
        std::uint32_t sequence = 0;
        Clock::time_point nextAsk{}, nextState{};
    };
    void Run() {
        while (!stopping) {
            const auto now = Clock::now();
            for (ENetHost* host : hosts) {
                if (!host) continue;
                ENetEvent event;
                while (enet_host_service(host, &event, 0) > 0) {
                    Car* car = event.peer ? static_cast<Car*>(event.peer->data) : nullptr;
                    if (!car) continue;
                    if (event.type == ENET_EVENT_TYPE_CONNECT)
                        SendMessage(event.peer, Hello{kProtocolMagic, kProtocolVersion, car->nickname, {}});
                    if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
                    const auto decoded = DecodeServerMessage({event.packet->data, event.packet->dataLength});
                    enet_packet_destroy(event.packet);
                    if (!decoded.message) continue;
                    Take(*car, *decoded.message);
                }
            }
            for (Car& car : cars) {
                if (!car.peer) continue;
                if (car.welcomed && !car.inRoom && !car.asked && now >= car.nextAsk) {
                    car.asked = true;
                    // The first of each four makes the room; the others join it once it is there.
                    if (car.index % 4 == 0) SendMessage(car.peer, CreateRoom{car.room, 4, true, true, 0, {}});
                    else SendMessage(car.peer, JoinRoom{car.room, 0});
                }
                if (car.inRoom && now >= car.nextState) {
                    car.nextState = now + std::chrono::milliseconds(50);
                    CarState state;
                    state.viewId = car.actor * kViewIdsPerActor + 1;
                    state.sequence = ++car.sequence;
                    const auto bytes = Encode(ClientMessage{SendCarState{state}});
                    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), 0);
                    if (enet_peer_send(car.peer, 1, packet) != 0) enet_packet_destroy(packet);
                }
            }
            for (ENetHost* host : hosts)
                if (host) enet_host_flush(host);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Take(Car& car, const ServerMessage& message) {
        if (std::holds_alternative<Welcome>(message)) car.welcomed = true;
        if (const auto* joined = std::get_if<RoomJoined>(&message)) {
            car.inRoom = true;
            car.actor = joined->localActor;
            car.nextState = Clock::now() + std::chrono::milliseconds(car.index % 50);
            SendMessage(car.peer, Instantiate{.viewId = car.actor * kViewIdsPerActor + 1, .path = "NetworkedCars/Quillon"});
            ++inRooms;
        }
        if (std::holds_alternative<OperationFailed>(message)) {
            // Joined before the room was made: asked again in a moment.
            car.asked = false;
            car.nextAsk = Clock::now() + std::chrono::milliseconds(100);
        }
        if (std::holds_alternative<CarStateRelayed>(message)) ++statesReceived;
    }

    std::uint16_t port;
    std::vector<ENetHost*> hosts;
    std::vector<Car> cars;
    std::atomic<bool> stopping{false};
    std::atomic<int> inRooms{0};
    std::atomic<long long> statesReceived{0};
    std::thread thread;
};

struct ClusterRun {
    std::vector<double> cpuPercent;  ///< per server, over the measured window
    std::vector<double> mainThreadPercent;  ///< of that, the server's loop's thread
    int inRooms = 0;
    double statesPerSecond = 0.0;
    double directoryWritesPerRoomSecond = -1.0;
    long long rooms = 0;
};

/// `servers` servers of `players` each at 20 Hz, with the shared Redis or each on its own; CPU measured over
/// `seconds` once every player is in a room.
ClusterRun Cluster(const std::string& binary, int servers, int players, double seconds, const RedisProcess* redis) {
    ClusterRun run;
    std::vector<std::unique_ptr<ServerProcess>> processes;
    for (int i = 0; i < servers; ++i) {
        std::vector<std::string> options;
        if (redis) options = {"--redis", redis->Address()};
        processes.push_back(std::make_unique<ServerProcess>(binary, BoardFiller{}, options));
        if (processes.back()->Port() == 0) return run;
    }
    std::vector<std::unique_ptr<CarLoad>> loads;
    for (int i = 0; i < servers; ++i)
        loads.push_back(std::make_unique<CarLoad>(processes[static_cast<std::size_t>(i)]->Port(), players, 100 + i));
    const auto inRooms = [&] {
        int count = 0;
        for (const auto& load : loads) count += load->InRooms();
        return count;
    };
    for (const auto start = Clock::now(); SecondsSince(start) < 60.0 && inRooms() < servers * players;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // every car's object made, its states flowing
    run.inRooms = inRooms();
    std::vector<double> cpuBefore, mainBefore;
    std::vector<long long> writesBefore;
    long long statesBefore = 0;
    for (const auto& load : loads) statesBefore += load->StatesReceived();
    for (const auto& process : processes) {
        cpuBefore.push_back(CpuSeconds(process->Pid()));
        mainBefore.push_back(CpuSeconds(process->Pid(), true));
        writesBefore.push_back(process->Stat("directory writes"));
    }
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = SecondsSince(start);
    long long writes = 0;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        run.cpuPercent.push_back(100.0 * (CpuSeconds(processes[i]->Pid()) - cpuBefore[i]) / elapsed);
        run.mainThreadPercent.push_back(100.0 * (CpuSeconds(processes[i]->Pid(), true) - mainBefore[i]) / elapsed);
        writes += processes[i]->Stat("directory writes") - writesBefore[i];
        run.rooms += std::max(0LL, processes[i]->Stat("rooms"));
    }
    long long states = 0;
    for (const auto& load : loads) states += load->StatesReceived();
    run.statesPerSecond = static_cast<double>(states - statesBefore) / elapsed;
    // The statistics line comes once a second, so the writes counted span about the window.
    if (redis && run.rooms > 0) run.directoryWritesPerRoomSecond = static_cast<double>(writes) / static_cast<double>(run.rooms) / elapsed;
    loads.clear();
    return run;
}

/// The mean CPU percent of a run's servers.
double MeanCpu(const ClusterRun& run) {
    double sum = 0;
    for (const double percent : run.cpuPercent) sum += percent;
    return run.cpuPercent.empty() ? 0.0 : sum / static_cast<double>(run.cpuPercent.size());
}

void Clusters(const std::string& binary, double seconds) {
    constexpr int kServers = 4, kPlayers = 1000, kRounds = 2;
    RedisProcess redis;
    if (!redis.Ready()) return void(std::puts("cluster_error redis_did_not_start"));
    std::printf("cluster_servers %d\ncluster_players_per_server %d\n", kServers, kPlayers);
    // Alone and shared by turns, so that what else the machine runs meanwhile weighs on both alike.
    double alone = 0, shared = 0, worst = 0;
    for (int round = 1; round <= kRounds; ++round) {
        const ClusterRun runs[2] = {Cluster(binary, kServers, kPlayers, seconds, nullptr),
                                    Cluster(binary, kServers, kPlayers, seconds, &redis)};
        for (const ClusterRun& run : runs) {
            const char* name = &run == &runs[0] ? "alone" : "shared";
            std::printf("cluster_round%d_%s_in_rooms %d\ncluster_round%d_%s_states_relayed_per_s %.0f\n", round, name,
                        run.inRooms, round, name, run.statesPerSecond);
            for (std::size_t i = 0; i < run.cpuPercent.size(); ++i)
                std::printf("cluster_round%d_%s_cpu_percent_server%zu %.1f (loop thread %.1f)\n", round, name, i + 1,
                            run.cpuPercent[i], run.mainThreadPercent[i]);
        }
        alone += MeanCpu(runs[0]);
        shared += MeanCpu(runs[1]);
        if (!runs[1].cpuPercent.empty())
            worst = std::max(worst, *std::max_element(runs[1].cpuPercent.begin(), runs[1].cpuPercent.end()) /
                                        MeanCpu(runs[0]));
        std::printf("cluster_round%d_cpu_ratio_shared_to_alone %.3f\n", round, MeanCpu(runs[1]) / MeanCpu(runs[0]));
        std::printf("cluster_round%d_shared_rooms %lld\ncluster_round%d_directory_writes_per_room_per_s %.3f\n", round,
                    runs[1].rooms, round, runs[1].directoryWritesPerRoomSecond);
    }
    std::printf("cluster_cpu_ratio_shared_to_alone %.3f\ncluster_cpu_ratio_worst_server %.3f\n", shared / alone, worst);
}

}  // namespace

int main(int argc, char** argv) {
    std::string binary = CS_ROOMS_BINARY;
    double seconds = 20.0;
    std::vector<std::string> scenarios;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rooms" && i + 1 < argc) binary = argv[++i];
        else if (arg == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        else scenarios.push_back(arg);
    }
    if (scenarios.empty()) scenarios = {"oversized", "half_open"};
    if (enet_initialize() != 0) return 1;
    std::printf("rooms_binary %s\n", binary.c_str());
    for (const std::string& scenario : scenarios) {
        if (scenario == "oversized") Oversized(binary, seconds);
        else if (scenario == "half_open") HalfOpen(binary);
        else if (scenario == "scores") Scores(binary, seconds);
        else if (scenario == "kill9") KillNine(binary, seconds);
        else if (scenario == "reads") Reads(binary);
        else if (scenario == "redis_reads") RedisReads(binary);
        else if (scenario == "directory") Directory(binary, 20);
        else if (scenario == "cluster") Clusters(binary, seconds);
        else std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
        std::fflush(stdout);
    }
    enet_deinitialize();
    return 0;
}
