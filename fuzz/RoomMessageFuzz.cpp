// A seeded fuzz driver for the room protocol: mutated and random messages go into both decoders, into a
// room server from several clients at once, and into a room client as if from the server. It checks that a
// message which decodes survives a round trip, that the server only sends what its clients can read, and (under the sanitizers) that nothing reads out of
// bounds, leaks or crashes. Bounded by time, so it runs in CI.
//
//   fuzz_room_messages [--seed S] [--seconds T]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "kits/multiplayer/Protocol.h"
#include "kits/multiplayer/RoomClient.h"
#include "kits/multiplayer/RoomServer.h"
#include "kits/multiplayer/ServerLeaderboard.h"

namespace {

using namespace multiplayer;
using Bytes = std::vector<std::uint8_t>;

/// A server transport that forgets what it is asked to send, except that it must be decodable.
class SinkServerTransport final : public ServerTransport {
public:
    bool Poll(TransportEvent&, int) override { return false; }
    void Send(std::span<const PeerId>, Channel, std::span<const std::uint8_t> message) override {
        if (!DecodeServerMessage(message).message) {
            std::fprintf(stderr, "the server sent a message its clients cannot read\n");
            std::abort();
        }
    }
    using ServerTransport::Send;
    void Disconnect(PeerId) override {}
    void Flush() override {}
    std::uint16_t Port() const override { return 0; }
};

/// A client transport whose server is the fuzzer: it hands the client whatever bytes it is given.
class ScriptedClientTransport final : public ClientTransport {
public:
    std::deque<Bytes> incoming;
    bool connected = false;
    Bytes current;

    bool Connect(const std::string&, std::uint16_t) override { return true; }
    bool Poll(TransportEvent& event) override {
        event = {};
        if (!connected) {
            connected = true;
            event.kind = TransportEvent::Kind::Connected;
            return true;
        }
        if (incoming.empty()) return false;
        current = std::move(incoming.front());
        incoming.pop_front();
        event.kind = TransportEvent::Kind::Received;
        event.data = current;
        return true;
    }
    void Send(Channel, std::span<const std::uint8_t>) override {}
    void Disconnect() override {}
    void Reset() override {}
    void Flush() override {}
    int RoundTripMs() const override { return 1; }
};

std::vector<Bytes> Seeds() {
    const PropertyTable props{{"IsPlayerReady", true}, {"PlayerLives", std::int32_t{3}}, {"x", 0.5f}, {"t", std::string("txt")}};
    CarState car;
    car.viewId = 1001;
    CarState moving = car;  // a car under way, so mutations meet every field of a real state
    moving.position = {120.5f, 0.4f, -80.25f};
    moving.rotation = engine::Quat(0.70710678f, 0.0f, 0.70710678f, 0.0f);
    moving.linearVelocity = {20.0f, 0.0f, -4.0f};
    moving.angularVelocity = {0.0f, 1.5f, 0.0f};
    moving.steer = -0.5f;
    moving.throttle = 1.0f;
    std::vector<Bytes> seeds;
    const std::vector<ClientMessage> client = {
        Hello{kProtocolMagic, kProtocolVersion, "Fuzz"}, SetNickname{"N"}, JoinLobby{}, LeaveLobby{},
        CreateRoom{"R", 8, true, true, 1000, props}, CreateRoom{"", 2, true, true, 0, {}}, JoinRoom{"R", 0},
        JoinRandomRoom{}, LeaveRoom{true}, LeaveRoom{false}, SetPlayerProperties{1, props},
        SetPlayerProperties{2, props}, SetRoomProperties{false, true, props}, LoadLevel{2},
        Instantiate{1001, "Cars/A", {}, engine::Quat(1, 0, 0, 0), 2}, Instantiate{2001, "Cars/B", {}, engine::Quat(1, 0, 0, 0), -1},
        DestroyObject{1001}, RaiseEvent{1, -1, props}, SendCarState{car}, SendCarState{moving},
        SubmitScore{1, "LB", 500},
        RequestLeaderboard{2, "LB", 10}};
    for (const auto& m : client) seeds.push_back(Encode(m));
    const std::vector<ServerMessage> server = {
        Welcome{}, Refused{RefusalReason::Flooding, "x"}, LobbyJoined{}, LobbyLeft{},
        RoomList{{{"R", true, true, false, 1, 8}}},
        RoomJoined{true, "R", 8, true, true, 1000, 1, 1, 2, 5, props, {{1, "A", false, 0, props}, {2, "B", true, 1, {}}}},
        OperationFailed{Operation::JoinRoom, kRoomFull, "full"}, RoomLeft{}, PlayerEntered{{3, "C", false, 2, props}},
        PlayerLeft{2, false}, PlayerLeft{3, true}, MasterChanged{3}, PlayerPropertiesChanged{1, props},
        NicknameChanged{1, "Z"}, RoomPropertiesChanged{true, false, props}, LevelLoaded{3},
        PlayerNumbers{{{1, 0}, {3, 1}}}, ObjectInstantiated{2, Instantiate{2001, "Cars/B", {}, engine::Quat(1, 0, 0, 0), 3}},
        ObjectDestroyed{2001}, EventRaised{2, RaiseEvent{4, 3, props}}, CarStateRelayed{2, car},
        CarStateRelayed{2, moving},
        ScoreSubmitted{1, true},
        LeaderboardPage{2, true, "LB", {{1, "A", 500}, {2, "B", 0}}, LeaderboardRow{9, "C", 0}}};
    for (const auto& m : server) seeds.push_back(Encode(m));
    return seeds;
}

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : random(seed) {}

    Bytes Next(const std::vector<Bytes>& seeds) {
        Bytes bytes = seeds[Pick(seeds.size())];
        const int rounds = 1 + static_cast<int>(Pick(4));
        for (int r = 0; r < rounds; ++r) {
            switch (Pick(9)) {
                case 0: if (!bytes.empty()) bytes[Pick(bytes.size())] ^= static_cast<std::uint8_t>(1u << Pick(8)); break;
                case 1: if (!bytes.empty()) bytes[Pick(bytes.size())] = Interesting(); break;
                case 2: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(Pick(bytes.size() + 1)), Byte()); break;
                case 3: if (!bytes.empty()) bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(Pick(bytes.size()))); break;
                case 4: bytes.resize(Pick(bytes.size() + 1)); break;
                case 5: {  // splice the tail of another message on
                    const Bytes& other = seeds[Pick(seeds.size())];
                    const std::size_t from = Pick(other.size() + 1);
                    bytes.insert(bytes.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
                    break;
                }
                case 6: {  // a length field made huge
                    if (bytes.size() >= 3) {
                        const std::size_t at = Pick(bytes.size() - 1);
                        bytes[at] = 0xFF;
                        bytes[at + 1] = static_cast<std::uint8_t>(Pick(2) ? 0xFF : 0x00);
                    }
                    break;
                }
                case 7: {  // a number from the dictionary over any four bytes: the edges of the car states' limits
                    if (bytes.size() >= 4) {
                        const float value = kFloats[Pick(std::size(kFloats))];
                        std::memcpy(bytes.data() + Pick(bytes.size() - 3), &value, sizeof value);
                    }
                    break;
                }
                default: {  // pure noise
                    bytes.resize(Pick(64));
                    for (auto& b : bytes) b = Byte();
                    break;
                }
            }
        }
        return bytes;
    }
    std::size_t Pick(std::size_t below) { return below == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, below - 1)(random); }

private:
    // Floats at and just beyond what a car state may hold, and those that break arithmetic on them.
    static constexpr float kFloats[] = {0.0f,     -0.0f,   1.0f,     -1.0f,      1.01f,    0.99f,     1.011f,
                                        1000.0f,  1001.0f, -1001.0f, 100000.0f,  -100000.0f, 100001.0f, 3e38f,
                                        -3e38f,   1e-45f,  0.70710678f, std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max()};
    std::uint8_t Byte() { return static_cast<std::uint8_t>(random()); }
    std::uint8_t Interesting() {
        static constexpr std::uint8_t kValues[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 0x20, 0x21, 0x40};
        return kValues[Pick(sizeof kValues)];
    }
    std::mt19937_64 random;
};

/// Decodes in both directions. A message that decodes must encode to bytes that decode to the same message
/// (a property table comes back in key order, so the first bytes may differ from the second).
template <class Decode>
void CheckRoundTrip(const Bytes& bytes, Decode decode, const char* direction) {
    const auto first = decode(bytes);
    if (!first.message) return;
    const Bytes again = Encode(*first.message);
    const auto second = decode(again);
    if (!second.message || Encode(*second.message) != again) {
        std::fprintf(stderr, "a %s message decoded but did not survive a round trip\n", direction);
        std::abort();
    }
}

void CheckDecoders(const Bytes& bytes) {
    CheckRoundTrip(bytes, [](std::span<const std::uint8_t> b) { return DecodeClientMessage(b); }, "client");
    CheckRoundTrip(bytes, [](std::span<const std::uint8_t> b) { return DecodeServerMessage(b); }, "server");
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 1;
    double seconds = 2.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::strtod(argv[i + 1], nullptr);
    }
    engine::Log::SetEchoToStderr(false);
    const std::vector<Bytes> seeds = Seeds();
    Mutator mutator(seed);

    SinkServerTransport serverTransport;
    InMemoryRoomDirectory directory;
    ServerSettings settings;
    settings.seed = seed;
    settings.malformedBeforeDisconnect = 1000000;  // keep the fuzzing clients in, so their rooms are exercised
    settings.floodDropsBeforeDisconnect = 1000000;
    settings.messagesPerSecond = 1e9;
    settings.messageBurst = 1e9;
    // The scores go to a real board in a file of the run's own, removed at the end.
    char folder[] = "/tmp/fuzz_room_messages.XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path boardFolder(folder);
    auto leaderboard = ServerLeaderboard::Open(boardFolder / "leaderboard.sqlite");
    if (!leaderboard) return 1;
    auto server = std::make_unique<RoomServer>(serverTransport, directory, settings, leaderboard.get());

    auto clientTransport = std::make_unique<ScriptedClientTransport>();
    ScriptedClientTransport* feed = clientTransport.get();
    RoomClient client(std::move(clientTransport), [] { return std::uint64_t{0}; });
    client.SetAutomaticSceneSync(true);
    client.SetLevelLoader([&client](int level) { client.NotifyLevelLoaded(level); });
    client.ConnectUsingSettings({});

    constexpr PeerId kPeers = 6;
    std::uint64_t now = 0;
    for (PeerId peer = 1; peer <= kPeers; ++peer) {
        TransportEvent connected;
        connected.kind = TransportEvent::Kind::Connected;
        connected.peer = peer;
        server->Handle(connected, now);
        const Bytes hello = Encode(ClientMessage{Hello{kProtocolMagic, kProtocolVersion, "P" + std::to_string(peer)}});
        TransportEvent greeting;
        greeting.kind = TransportEvent::Kind::Received;
        greeting.peer = peer;
        greeting.data = hello;
        server->Handle(greeting, now);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint64_t runs = 0;
    std::size_t mostRooms = 0;
    bool clientReachedRoom = false;
    while (std::chrono::steady_clock::now() < deadline) {
        for (int batch = 0; batch < 256; ++batch, ++runs) {
            // Half the time an intact seed, so the server and client get far into their states.
            const Bytes bytes = mutator.Pick(2) ? mutator.Next(seeds) : seeds[mutator.Pick(seeds.size())];
            CheckDecoders(bytes);
            TransportEvent event;
            event.kind = TransportEvent::Kind::Received;
            event.peer = static_cast<PeerId>(1 + mutator.Pick(kPeers));
            event.data = bytes;
            server->Handle(event, now);
            if (mutator.Pick(64) == 0) {  // a client drops out now and then, and comes back
                TransportEvent gone;
                gone.kind = TransportEvent::Kind::Disconnected;
                gone.peer = event.peer;
                server->Handle(gone, now);
                gone.kind = TransportEvent::Kind::Connected;
                server->Handle(gone, now);
            }
            feed->incoming.push_back(bytes);
            now += mutator.Pick(40);
        }
        server->Tick(now);
        client.Service();
        mostRooms = std::max(mostRooms, server->RoomCount());
        clientReachedRoom = clientReachedRoom || client.InRoom();
    }
    server->Shutdown();
    leaderboard.reset();
    std::filesystem::remove_all(boardFolder);
    std::printf("fuzzed %llu messages with seed %llu: %llu malformed, %llu refused, up to %zu rooms open, "
                "the client %s a room\n",
                static_cast<unsigned long long>(runs), static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(server->Stats().malformed),
                static_cast<unsigned long long>(server->Stats().refused), mostRooms,
                clientReachedRoom ? "reached" : "never reached");
    return 0;
}
