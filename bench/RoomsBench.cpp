// The room server under a race's load, beside a bare ENet relay in the same run: N simulated players in rooms
// of 8, each sending its car's state 20 times a second, every state relayed to the 7 others. The server runs
// on one thread; the players run on client threads, each an ENet host with many connections to it.
//
// Figures per N, for the bare relay and for the room server (each run twice, the better figure kept): the server thread's CPU per message taken in (and
// the share of one core), the relay latency from a player's send to another player's receive (median, p99), and
// the share of relayed states that arrived (udp_buffer_drops: datagrams the kernel dropped meanwhile, anywhere
// on the machine). rooms_cpu_ratio is the room server's CPU per message over the bare
// relay's. Players are "held" at an N whose rooms_p99_ms stays under 2.
//
// The players speak the room protocol directly rather than through RoomClient, so that a few threads can play
// a thousand of them. A state carries its player's index in sendTimeMs, so the receiver finds the send time.

#include <enet/enet.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchSize.h"
#include "engine/core/Log.h"
#include "kits/multiplayer/EnetTransport.h"
#include "kits/multiplayer/Protocol.h"
#include "kits/multiplayer/RoomServer.h"

namespace {

using namespace multiplayer;
using SteadyClock = std::chrono::steady_clock;

constexpr int kRoomSize = 8;
constexpr int kClientThreads = 6;
constexpr auto kSendInterval = std::chrono::milliseconds(50);  // 20 Hz
const auto kWarmUp = std::chrono::milliseconds(bench::Sized(1000, 100));
const auto kMeasure = std::chrono::milliseconds(bench::Sized(3000, 300));
constexpr int kSendSlots = 64;  // send times kept per player, by sequence

std::int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count(); }

std::int64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

/// Datagrams the kernel dropped for a full socket buffer, machine-wide (the RcvbufErrors of /proc/net/snmp).
long long UdpBufferDrops() {
    std::ifstream snmp("/proc/net/snmp");
    std::string line, header;
    while (std::getline(snmp, line)) {
        if (line.rfind("Udp:", 0) != 0) continue;
        if (header.empty()) {
            header = line;
            continue;
        }
        std::istringstream names(header), values(line);
        std::string name, value;
        while (names >> name && values >> value)
            if (name == "RcvbufErrors") return std::stoll(value);
    }
    return 0;
}

void WidenSocketBuffers(ENetHost* host) {
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 4 << 20);
}

/// What the server thread counts at the start and the end of the measured window.
struct ServerMeter {
    std::atomic<int> phase{0};  // 0 warm-up, 1 measuring, 2 done
    std::int64_t cpuAtStart = 0, cpuAtEnd = 0;
    std::uint64_t receivedAtStart = 0, receivedAtEnd = 0;
    std::atomic<bool> stop{false};

    /// Called by the server thread every loop.
    void Observe(int& seenPhase, std::uint64_t received) {
        const int now = phase.load(std::memory_order_acquire);
        if (now == seenPhase) return;
        if (now == 1) {
            cpuAtStart = ThreadCpuNs();
            receivedAtStart = received;
        } else if (now == 2) {
            cpuAtEnd = ThreadCpuNs();
            receivedAtEnd = received;
        }
        seenPhase = now;
    }
};

// --- The two servers ---------------------------------------------------------------------------------------

/// The least a relay can do: every state a player sends goes to the 7 others of its group of 8, undecoded.
void RunBareRelay(ENetHost* host, ServerMeter& meter) {
    pthread_setname_np(pthread_self(), "bare-relay");
    std::vector<ENetPeer*> byIndex;
    std::uint64_t received = 0;
    int seenPhase = 0;
    while (!meter.stop.load(std::memory_order_relaxed)) {
        ENetEvent event;
        for (int wait = 1; enet_host_service(host, &event, static_cast<enet_uint32>(wait)) > 0; wait = 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                // The same unthinned unreliable channel as the room server's transport, so both carry the same load.
                enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
                // A player's index comes with its connection, so its group is its room, as on the room server.
                const std::size_t index = event.data;
                if (byIndex.size() <= index) byIndex.resize(index + 1, nullptr);
                byIndex[index] = event.peer;
                event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                ++received;
                const auto index = reinterpret_cast<std::uintptr_t>(event.peer->data);
                const std::size_t group = index / kRoomSize * kRoomSize;
                ENetPacket* copy = enet_packet_create(event.packet->data, event.packet->dataLength, event.packet->flags);
                for (std::size_t i = group; i < std::min(group + kRoomSize, byIndex.size()); ++i)
                    if (i != index && byIndex[i]) enet_peer_send(byIndex[i], event.channelID, copy);
                if (copy->referenceCount == 0) enet_packet_destroy(copy);
                enet_packet_destroy(event.packet);
            }
        }
        enet_host_flush(host);
        meter.Observe(seenPhase, received);
    }
}

void RunRoomServer(EnetServerTransport& transport, ServerMeter& meter) {
    pthread_setname_np(pthread_self(), "room-server");
    InMemoryRoomDirectory directory;
    ServerSettings settings;
    settings.seed = 1;
    RoomServer server(transport, directory, settings);
    int seenPhase = 0;
    const auto ms = [] { return static_cast<std::uint64_t>(NowNs() / 1000000); };
    while (!meter.stop.load(std::memory_order_relaxed)) {
        TransportEvent event;
        for (int wait = 1; transport.Poll(event, wait); wait = 0) server.Handle(event, ms());
        server.Tick(ms());
        transport.Flush();
        meter.Observe(seenPhase, server.Stats().received);
    }
    server.Shutdown();
}

// --- The players -------------------------------------------------------------------------------------------

struct Shared {
    int players = 0;
    bool roomProtocol = false;  // false: the bare relay, which needs no greeting or rooms
    ENetAddress server{};
    std::vector<std::array<std::atomic<std::int64_t>, kSendSlots>> sendTimes;
    std::atomic<int> ready{0};
    std::atomic<bool> sending{false}, measuring{false}, stop{false};
    explicit Shared(int n) : players(n), sendTimes(static_cast<std::size_t>(n)) {}
};

struct PlayerResult {
    std::vector<float> latenciesMs;
    std::uint64_t expected = 0;  // states the others sent to this thread's players while measuring
    std::uint64_t arrived = 0;
};

class PlayerThread {
public:
    PlayerThread(Shared& shared, int first, int count) : shared(shared), first(first) {
        host = enet_host_create(nullptr, static_cast<std::size_t>(count), kChannelCount, 0, 0);
        WidenSocketBuffers(host);  // a thread plays hundreds of players: it takes a server's load
        players.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            Player& p = players[static_cast<std::size_t>(i)];
            p.index = first + i;
            p.peer = enet_host_connect(host, &shared.server, kChannelCount, static_cast<enet_uint32>(p.index));
            p.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(i));
            enet_peer_timeout(p.peer, 0, 10000, 20000);
        }
    }
    ~PlayerThread() { enet_host_destroy(host); }

    void Run(PlayerResult& result) {
        // Each player keeps its own phase within the 50 ms, so the server gets an even stream, not 20 bursts a
        // second. The phases are fixed when sending starts, after everybody is in.
        const auto phaseOf = [&](int index) {
            return std::chrono::nanoseconds(kSendInterval) * index / shared.players;
        };
        bool scheduled = false;
        while (!shared.stop.load(std::memory_order_relaxed)) {
            // Wait on the socket for up to 1 ms rather than spin: the players must not starve the server of a core.
            ENetEvent event;
            for (int wait = 1; enet_host_service(host, &event, static_cast<enet_uint32>(wait)) > 0; wait = 0) Handle(event, result);
            const auto now = SteadyClock::now();
            for (Player& p : players)
                if (p.retryJoinAt && now >= *p.retryJoinAt) {
                    p.retryJoinAt.reset();
                    SendMessage(p, JoinRoom{"Bench " + std::to_string(p.index / kRoomSize), 0});
                }
            if (shared.sending.load(std::memory_order_relaxed)) {
                if (!scheduled) {
                    for (Player& p : players) p.nextSend = now + phaseOf(p.index);
                    scheduled = true;
                }
                for (Player& p : players)
                    if (p.ready && now >= p.nextSend) {
                        Send(p);
                        // A thread that fell behind skips the states it missed and keeps the phase.
                        do p.nextSend += kSendInterval;
                        while (p.nextSend <= now);
                    }
            }
            enet_host_flush(host);
        }
    }

private:
    struct Player {
        int index = 0;
        ENetPeer* peer = nullptr;
        bool ready = false;
        std::int32_t actor = 0;
        std::uint32_t sequence = 0;
        SteadyClock::time_point nextSend;
        std::optional<SteadyClock::time_point> retryJoinAt;
    };

    void SendMessage(Player& p, const ClientMessage& message) {
        const auto bytes = Encode(message);
        const auto channel = ChannelOf(message);
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        enet_peer_send(p.peer, static_cast<enet_uint8>(channel), packet);
    }

    void MarkReady(Player& p) {
        p.ready = true;
        shared.ready.fetch_add(1);
    }

    void Send(Player& p) {
        CarState state;
        state.viewId = p.actor * kViewIdsPerActor + 1;
        state.sequence = ++p.sequence;
        state.sendTimeMs = static_cast<std::uint32_t>(p.index);
        state.position = {1.0f, 0.0f, static_cast<float>(p.sequence)};
        state.linearVelocity = {0.0f, 0.0f, 20.0f};
        shared.sendTimes[static_cast<std::size_t>(p.index)][state.sequence % kSendSlots].store(NowNs(), std::memory_order_relaxed);
        SendMessage(p, SendCarState{state});
    }

    void Handle(const ENetEvent& event, PlayerResult& result) {
        Player& p = players[reinterpret_cast<std::uintptr_t>(event.peer->data)];
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
            if (shared.roomProtocol)
                SendMessage(p, Hello{kProtocolMagic, kProtocolVersion, "P" + std::to_string(p.index)});
            else
                MarkReady(p);
            return;
        }
        if (event.type != ENET_EVENT_TYPE_RECEIVE) return;
        const std::span<const std::uint8_t> bytes(event.packet->data, event.packet->dataLength);
        if (event.channelID == static_cast<enet_uint8>(Channel::CarStates)) {
            const std::int64_t now = NowNs();
            // The relay forwards the sender's message; the room server relays it with the sender's actor.
            CarState state;
            if (shared.roomProtocol) {
                auto decoded = DecodeServerMessage(bytes);
                if (decoded.message) state = std::get<CarStateRelayed>(*decoded.message).state;
            } else {
                auto decoded = DecodeClientMessage(bytes);
                if (decoded.message) state = std::get<SendCarState>(*decoded.message).state;
            }
            if (shared.measuring.load(std::memory_order_relaxed)) {
                const auto sent = shared.sendTimes[state.sendTimeMs][state.sequence % kSendSlots].load(std::memory_order_relaxed);
                result.latenciesMs.push_back(static_cast<float>(now - sent) / 1e6f);
                ++result.arrived;
            }
        } else {
            auto decoded = DecodeServerMessage(bytes);
            if (decoded.message) Reply(p, *decoded.message);
        }
        enet_packet_destroy(event.packet);
    }

    /// The room protocol's way in: the first player of each 8 makes the room, the others join it, each makes its car.
    void Reply(Player& p, const ServerMessage& message) {
        const std::string room = "Bench " + std::to_string(p.index / kRoomSize);
        if (std::holds_alternative<Welcome>(message)) {
            if (p.index % kRoomSize == 0)
                SendMessage(p, CreateRoom{room, kRoomSize, true, true, 0, {}});
            else
                SendMessage(p, JoinRoom{room, 0});
        } else if (const auto* failed = std::get_if<OperationFailed>(&message)) {
            // Its maker is not there yet: ask again a little later rather than flood the server.
            if (failed->code == kRoomNotFound) p.retryJoinAt = SteadyClock::now() + std::chrono::milliseconds(20);
        } else if (const auto* joined = std::get_if<RoomJoined>(&message)) {
            p.actor = joined->localActor;
            SendMessage(p, Instantiate{p.actor * kViewIdsPerActor + 1, "NetworkedCars/Bench", {}, engine::Quat(1, 0, 0, 0), -1});
            MarkReady(p);
        }
    }

    Shared& shared;
    int first;
    ENetHost* host = nullptr;
    std::vector<Player> players;
};

struct Figures {
    double cpuUsPerMessage = 0, coreShare = 0, p50 = 0, p99 = 0, delivered = 0;
    int joined = 0;
    long long bufferDrops = 0;
};

Figures Measure(int playerCount, bool roomServer) {
    ServerMeter meter;
    Shared shared(playerCount);
    const long long dropsBefore = UdpBufferDrops();
    shared.roomProtocol = roomServer;
    std::string error;
    std::unique_ptr<EnetServerTransport> transport;
    ENetHost* relayHost = nullptr;
    std::thread server;
    if (roomServer) {
        transport = EnetServerTransport::Listen({"127.0.0.1", 0, static_cast<std::size_t>(playerCount + 8)}, error);
        if (!transport) return {};
        enet_address_set_host_ip(&shared.server, "127.0.0.1");
        shared.server.port = transport->Port();
        server = std::thread([&] { RunRoomServer(*transport, meter); });
    } else {
        enet_initialize();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        relayHost = enet_host_create(&address, static_cast<std::size_t>(playerCount + 8), kChannelCount, 0, 0);
        if (!relayHost) return {};
        WidenSocketBuffers(relayHost);  // as the room server's transport does
        shared.server = relayHost->address;
        enet_address_set_host_ip(&shared.server, "127.0.0.1");
        server = std::thread([&] { RunBareRelay(relayHost, meter); });
    }

    std::vector<std::unique_ptr<PlayerThread>> threads;
    std::vector<PlayerResult> results(kClientThreads);
    std::vector<std::thread> running;
    // Whole rooms per thread, so each thread's players are the same rooms' players.
    const int roomsTotal = (playerCount + kRoomSize - 1) / kRoomSize;
    int firstPlayer = 0;
    for (int t = 0; t < kClientThreads; ++t) {
        const int rooms = roomsTotal / kClientThreads + (t < roomsTotal % kClientThreads ? 1 : 0);
        const int count = std::min(rooms * kRoomSize, playerCount - firstPlayer);
        threads.push_back(std::make_unique<PlayerThread>(shared, firstPlayer, count));
        firstPlayer += count;
    }
    for (int t = 0; t < kClientThreads; ++t)
        running.emplace_back([&, t] { threads[static_cast<std::size_t>(t)]->Run(results[static_cast<std::size_t>(t)]); });

    Figures figures;
    const auto joinDeadline = SteadyClock::now() + std::chrono::seconds(20);
    while (shared.ready.load() < playerCount && SteadyClock::now() < joinDeadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    figures.joined = shared.ready.load();
    shared.sending = true;
    std::this_thread::sleep_for(kWarmUp);
    meter.phase = 1;
    shared.measuring = true;
    std::this_thread::sleep_for(kMeasure);
    shared.measuring = false;
    meter.phase = 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shared.stop = true;
    for (auto& t : running) t.join();
    meter.stop = true;
    server.join();
    threads.clear();
    if (relayHost) {
        enet_host_destroy(relayHost);
        enet_deinitialize();
    }

    figures.bufferDrops = UdpBufferDrops() - dropsBefore;
    std::vector<float> latencies;
    std::uint64_t arrived = 0;
    for (const PlayerResult& r : results) {
        latencies.insert(latencies.end(), r.latenciesMs.begin(), r.latenciesMs.end());
        arrived += r.arrived;
    }
    const double seconds = std::chrono::duration<double>(kMeasure).count();
    const double messages = static_cast<double>(meter.receivedAtEnd - meter.receivedAtStart);
    const double cpuNs = static_cast<double>(meter.cpuAtEnd - meter.cpuAtStart);
    figures.cpuUsPerMessage = messages > 0 ? cpuNs / 1000.0 / messages : 0;
    figures.coreShare = cpuNs / 1e9 / seconds;
    // Each player gets the states of the others in its room, 20 a second; the last room may not be full.
    const int lastRoom = playerCount % kRoomSize;
    const double pairs = static_cast<double>(playerCount - lastRoom) * (kRoomSize - 1) + lastRoom * std::max(lastRoom - 1, 0);
    const double expected = pairs * 20.0 * seconds;
    figures.delivered = expected > 0 ? static_cast<double>(arrived) / expected : 0;
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        figures.p50 = latencies[latencies.size() / 2];
        figures.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    return figures;
}

void BM_RoomServerBesideBareRelay(benchmark::State& state) {
    engine::Log::SetEchoToStderr(false);
    const int players = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto started = SteadyClock::now();
        // Each server twice, taking turns, and the better figure of the two: the machine is shared, and a run
        // that lost its core for a while says more about the machine than about the server.
        Figures relay = Measure(players, /*roomServer=*/false);
        Figures rooms = Measure(players, /*roomServer=*/true);
        const auto keepBetter = [](Figures& best, const Figures& again) {
            best.cpuUsPerMessage = std::min(best.cpuUsPerMessage, again.cpuUsPerMessage);
            best.coreShare = std::min(best.coreShare, again.coreShare);
            best.p50 = std::min(best.p50, again.p50);
            best.p99 = std::min(best.p99, again.p99);
            best.delivered = std::max(best.delivered, again.delivered);
            best.joined = std::min(best.joined, again.joined);
            best.bufferDrops += again.bufferDrops;
        };
        keepBetter(relay, Measure(players, false));
        keepBetter(rooms, Measure(players, true));
        state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - started).count());
        if (relay.joined < players || rooms.joined < players) {
            const std::string why = "players in: relay " + std::to_string(relay.joined) + ", rooms " +
                                    std::to_string(rooms.joined) + " of " + std::to_string(players);
            state.SkipWithError(why.c_str());
        }
        state.counters["relay_cpu_us_per_msg"] = relay.cpuUsPerMessage;
        state.counters["rooms_cpu_us_per_msg"] = rooms.cpuUsPerMessage;
        state.counters["rooms_cpu_ratio"] = relay.cpuUsPerMessage > 0 ? rooms.cpuUsPerMessage / relay.cpuUsPerMessage : 0;
        state.counters["relay_core_%"] = relay.coreShare * 100.0;
        state.counters["rooms_core_%"] = rooms.coreShare * 100.0;
        state.counters["relay_p50_ms"] = relay.p50;
        state.counters["relay_p99_ms"] = relay.p99;
        state.counters["rooms_p50_ms"] = rooms.p50;
        state.counters["rooms_p99_ms"] = rooms.p99;
        state.counters["relay_delivered_%"] = relay.delivered * 100.0;
        state.counters["rooms_delivered_%"] = rooms.delivered * 100.0;
        state.counters["udp_buffer_drops"] = static_cast<double>(relay.bufferDrops + rooms.bufferDrops);
    }
}
// A smoke run takes the smallest crowd alone.
BENCHMARK(BM_RoomServerBesideBareRelay)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const int players : {250, 500, 1000, 1500, 2000})
            if (players == 250 || !bench::Smoke()) b->Arg(players);
    })
    ->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
