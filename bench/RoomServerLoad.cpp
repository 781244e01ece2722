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
// Usage: countersteer_room_load [--rooms PATH] [--seconds S] [oversized|half_open]...  (default: both)

#include <enet/enet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kits/multiplayer/Protocol.h"

namespace {

using namespace multiplayer;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// The room server started on a free port with a leaderboard in a scratch folder; killed when let go of.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& binary) {
        scratch = std::filesystem::temp_directory_path() / ("room-load-" + std::to_string(getpid()));
        std::filesystem::create_directories(scratch);
        const std::string board = (scratch / "board.sqlite").string();
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            execl(binary.c_str(), binary.c_str(), "--port", "0", "--stats-interval", "0", "--leaderboard",
                  board.c_str(), static_cast<char*>(nullptr));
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
        // The rest of the log is drained so the server never blocks on a full pipe.
        if (log) drain = std::thread([file = log] {
            char rest[4096];
            while (std::fgets(rest, sizeof rest, file)) {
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
        else std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
        std::fflush(stdout);
    }
    enet_deinitialize();
    return 0;
}
