// The countersteer-rooms program as players meet it: started on a free port, two clients join one room
// through it, see each other and trade properties, events and car states; a game of another protocol
// version is turned away with a reason; SIGTERM closes the rooms and the program exits 0; a leaderboard file it
// cannot keep, or may read but not change, stops it before it listens; a score acknowledged as stored is in the
// file however the program ends, killed outright or stopped with SIGTERM in the middle of a flood of scores.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "kits/multiplayer/EnetTransport.h"
#include "kits/multiplayer/RoomClient.h"
#include "kits/multiplayer/ServerLeaderboard.h"
#include "tests/apps/support/RoomServerProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

namespace {

using namespace multiplayer;
using Clock = std::chrono::steady_clock;


/// Callbacks a test waits on.
struct Seen final : RoomCallbacks {
    // Set by the callbacks below and polled by the tests through ServiceUntil; apart from closed,
    // a flag that has become true stays true.
    bool welcomed = false, joined = false, otherJoined = false, readyHeard = false, closed = false;
    std::vector<CarState> cars;
    std::vector<RoomEvent> events;
    void OnConnectedToMasterServer() override { welcomed = true; }
    void OnRoomJoined() override { joined = true; }
    void OnPlayerJoined(const Player&) override { otherJoined = true; }
    void OnPlayerPropertiesChanged(const Player& p, const PropertyTable& changes) override {
        // Keeps a true once it was heard, and skips the client's own change, so readyHeard on one
        // side shows that the other player's property arrived.
        readyHeard = readyHeard || (!p.isLocal && PropertyBool(changes, "IsPlayerReady"));
    }
    void OnRoomEvent(const RoomEvent& event) override { events.push_back(event); }
    void OnCarState(std::int32_t, const CarState& state) override { cars.push_back(state); }
    // Other causes leave this false, so a connection that merely timed out does not pass for a
    // server that closed.
    void OnDisconnected(DisconnectCause cause) override { closed = cause == DisconnectCause::ServerClosed; }
};

// Services the given clients in turn from the calling thread until done() holds or the limit
// passes. Tests pass both clients even when they wait on one, because the other's side of the
// exchange has to move as well. The condition is looked at after a round of Service calls, and the
// result is false on a timeout.
bool ServiceUntil(std::vector<RoomClient*> clients, const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        for (RoomClient* client : clients) client->Service();
        if (done()) return true;
        // Yields between rounds so that the loop does not hold a core while the server process
        // needs time to answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

/// A few players submitting rising scores (1, 2, 3, ...) to one shared board as fast as a race's end never
/// would, each remembering which of its scores the server acknowledged as stored.
class ScoreFlood {
public:
    static constexpr const char* kBoard = "flood-harbour";

    ScoreFlood(const ConnectionSettings& address, int players) {
        for (int i = 0; i < players; ++i) {
            auto player = std::make_unique<Player>();
            player->client.AddCallbackTarget(*player);
            player->nickname = "Flood" + std::to_string(i);
            player->client.SetNickname(player->nickname);
            player->client.ConnectUsingSettings(address);
            this->players.push_back(std::move(player));
        }
    }
    bool AllWelcomed() {
        return ServiceUntil(Clients(), [&] {
            return std::all_of(players.begin(), players.end(), [](auto& p) { return p->welcomed; });
        });
    }
    /// One score from each player, then the answers that have come in; 50 a second each, half the server's
    /// allowance.
    void Round() {
        Burst(1);
        ServiceFor(std::chrono::milliseconds(20));
    }
    /// A second of rounds at least, and on until `count` scores are acknowledged as stored; false when ten
    /// seconds do not see them.
    bool RoundsUntilStored(int count) {
        for (int round = 0; round < 500; ++round) {
            if (round >= 50 && Stored() >= count) return true;
            Round();
        }
        return false;
    }
    /// `each` scores from every player at once, nothing serviced.
    void Burst(int each) {
        for (auto& player : players)
            for (int i = 0; i < each; ++i)
                if (const std::uint32_t request = player->client.SubmitScore(kBoard, player->next))
                    player->submitted[request] = player->next++;
    }
    /// Until one more score is acknowledged as stored.
    bool ServiceUntilAnotherIsStored() {
        const int before = Stored();
        return ServiceUntil(Clients(), [&] { return Stored() > before; });
    }
    void ServiceFor(std::chrono::milliseconds time) { ServiceUntil(Clients(), [] { return false; }, time); }
    int Stored() const {
        int stored = 0;
        for (const auto& player : players) stored += static_cast<int>(player->stored.size());
        return stored;
    }
    /// The acknowledged scores the board in `file` does not hold: a player's best there below one of them.
    std::vector<std::string> MissingFrom(const std::filesystem::path& file) const {
        std::vector<std::string> missing;
        const auto board = ServerLeaderboard::Open(file);
        if (!board) return {"the board does not open"};
        for (const auto& player : players) {
            const std::string& name = player->nickname;
            const auto standing = board->Standing(kBoard, name);
            for (const std::int64_t score : player->stored)
                if (!standing || standing->score < score)
                    missing.push_back(name + " " + std::to_string(score) + " (best on disk " +
                                      (standing ? std::to_string(standing->score) : "none") + ")");
        }
        return missing;
    }

private:
    struct Player final : RoomCallbacks {
        std::string nickname;
        RoomClient client;
        bool welcomed = false;
        std::int64_t next = 1;
        std::map<std::uint32_t, std::int64_t> submitted;  // by request number
        std::vector<std::int64_t> stored;
        void OnConnectedToMasterServer() override { welcomed = true; }
        void OnScoreSubmitted(std::uint32_t request, bool wasStored) override {
            if (const auto found = submitted.find(request); found != submitted.end() && wasStored)
                stored.push_back(found->second);
        }
    };
    std::vector<RoomClient*> Clients() {
        std::vector<RoomClient*> clients;
        for (auto& player : players) clients.push_back(&player->client);
        return clients;
    }
    std::vector<std::unique_ptr<Player>> players;
};

TEST(RoomServerProcessTest, TwoPlayersMeetInARoomAndTheServerStopsCleanly) {
    testing_support::LogCapture capture;
    testing_support::RoomServerProcess process;
    // The port is known only from the server's own log, where the bracketed digits of the pattern
    // are what comes back. Waiting for this line also means that no client connects before the
    // server listens.
    const std::string port = process.WaitForLine(R"(listening on UDP port (\d+))");
    ASSERT_FALSE(port.empty()) << process.Log();
    const ConnectionSettings address{"127.0.0.1", static_cast<std::uint16_t>(std::stoi(port))};

    RoomClient ana, bo;
    Seen anaSeen, boSeen;
    ana.AddCallbackTarget(anaSeen);
    bo.AddCallbackTarget(boSeen);
    ana.SetNickname("Ana");
    bo.SetNickname("Bo");
    ASSERT_TRUE(ana.ConnectUsingSettings(address));
    ASSERT_TRUE(bo.ConnectUsingSettings(address));
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return anaSeen.welcomed && boSeen.welcomed; }));

    ASSERT_TRUE(ana.CreateRoom("Harbour", {4, true, true, 0, {}}));
    // Bo joins by name, so the room has to exist first; without this wait his request could
    // overtake Ana's.
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return anaSeen.joined; }));
    ASSERT_TRUE(bo.JoinRoom("Harbour"));
    // Both ends are awaited, since Bo's own join and Ana's news of it arrive separately and the
    // player lists checked next depend on both.
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return boSeen.joined && anaSeen.otherJoined; }));
    EXPECT_EQ(ana.PlayerList().size(), 2u);
    EXPECT_EQ(bo.FindPlayer(ana.LocalActorNumber())->nickname, "Ana");
    EXPECT_TRUE(ana.IsMasterClient());

    bo.SetLocalPlayerProperties({{"IsPlayerReady", true}});
    ana.SetLocalPlayerProperties({{"IsPlayerReady", true}});
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return anaSeen.readyHeard && boSeen.readyHeard; }));

    const NetworkedObject* car = bo.Instantiate("NetworkedCars/Vireo", {0, 0, 0}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    // Bo has the object as soon as Instantiate returns, while Ana can find it under the same
    // viewId only after the news has travelled through the server.
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return ana.FindObject(car->viewId) != nullptr; }));
    // Twenty states a second, as a race sends them, for a quarter of a second.
    CarState state;
    state.viewId = car->viewId;
    for (int i = 0; i < 5; ++i) {
        // The position climbs 0, 1, 2, 3, 4, which lets the last check tell a later state from an
        // earlier one.
        state.position.z = static_cast<float>(i);
        ASSERT_TRUE(bo.SendCarState(state));
        // A condition that never holds turns ServiceUntil into a 50 ms pause during which both
        // clients are still serviced; five of them make the quarter second. The result is false by
        // design and is ignored.
        ServiceUntil({&ana, &bo}, [] { return false; }, std::chrono::milliseconds(50));
    }
    bo.RaiseEvent(3, {{"finish", true}, {"score", std::int32_t{1234}}});
    // Three of the five states are enough, so the test tolerates the loss of two; the event has to
    // arrive.
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return anaSeen.cars.size() >= 3 && !anaSeen.events.empty(); }));
    EXPECT_EQ(anaSeen.events[0].sender, bo.LocalActorNumber());
    EXPECT_EQ(PropertyInt(anaSeen.events[0].content, "score"), 1234);
    EXPECT_GT(anaSeen.cars.back().position.z, anaSeen.cars.front().position.z);

    // This thread services no client while it waits for the process to end, so the players learn
    // of the closing in the loop further down.
    EXPECT_EQ(process.StopWith(SIGTERM), 0) << process.Log();
    EXPECT_NE(process.Log().find("stopped"), std::string::npos) << process.Log();
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return anaSeen.closed && boSeen.closed; }))
        << "the players hear that the server closed";
}

TEST(RoomServerProcessTest, AGameOfAnotherProtocolVersionIsToldWhy) {
    testing_support::LogCapture capture;
    testing_support::RoomServerProcess process;
    const std::string port = process.WaitForLine(R"(listening on UDP port (\d+))");
    ASSERT_FALSE(port.empty()) << process.Log();

    // Works on the bare transport instead of a RoomClient, so that the test can write the Hello
    // itself and put a version one above the current one in it.
    EnetClientTransport raw;
    ASSERT_TRUE(raw.Connect("127.0.0.1", static_cast<std::uint16_t>(std::stoi(port))));
    std::optional<Refused> refused;
    bool disconnected = false;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Runs until the disconnect, not until the refusal: the reason has to be received before the
    // connection goes, and both are checked afterwards.
    while (Clock::now() < deadline && !disconnected) {
        TransportEvent event;
        while (raw.Poll(event)) {
            // The Hello waits for the Connected event, as there is no connection to carry it
            // before that.
            if (event.kind == TransportEvent::Kind::Connected)
                raw.Send(Channel::Reliable, Encode(ClientMessage{Hello{kProtocolMagic, kProtocolVersion + 1, "Future"}}));
            // Messages that do not decode, or that are of another kind, are passed over; only a
            // Refused is kept.
            if (event.kind == TransportEvent::Kind::Received)
                if (auto decoded = DecodeServerMessage(event.data); decoded.message)
                    if (auto* r = std::get_if<Refused>(&*decoded.message)) refused = *r;
            if (event.kind == TransportEvent::Kind::Disconnected) disconnected = true;
        }
        raw.Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason, RefusalReason::ProtocolMismatch);
    EXPECT_NE(refused->message.find("protocol"), std::string::npos) << refused->message;
    EXPECT_TRUE(disconnected);
    // Stops with SIGINT where the first test uses SIGTERM; both have to end in exit code 0.
    EXPECT_EQ(process.StopWith(SIGINT), 0) << process.Log();
}

TEST(RoomServerProcessTest, ALeaderboardFileItCannotKeepStopsItBeforeItListens) {
    testing_support::LogCapture capture;
    testing_support::TempDir dir;
    // The parent folder does not exist, so the database file cannot be created unless the server
    // makes the folder, which the last check rules out.
    testing_support::RoomServerProcess process(dir / "no such folder" / "leaderboard.sqlite");
    EXPECT_FALSE(process.WaitForLine("not starting").empty()) << process.Log();
    EXPECT_EQ(process.StopWith(SIGTERM), 1) << process.Log();
    // Searched after the process has ended, so a "listening" line that came late would be found
    // too.
    EXPECT_EQ(process.Log().find("listening"), std::string::npos) << process.Log();
    EXPECT_FALSE(std::filesystem::exists(dir / "no such folder")) << "a folder of its own is not made";
}

// Each row: a leaderboard that opens but takes no change. The server, run as a user without root's overrides,
// names the file and exits 1 before it listens, rather than refusing every score later.
TEST(RoomServerProcessTest, ALeaderboardItMayReadButNotChangeStopsItBeforeItListens) {
    testing_support::LogCapture capture;
    struct Case {
        const char* what;
        mode_t file;
        mode_t folder;
    };
    const std::vector<Case> cases = {
        {"a file for reading only", 0444, 0777},
        {"a folder that takes no journal", 0666, 0555},
    };
    for (const Case& c : cases) {
        testing_support::TempDir dir;
        const std::filesystem::path file = dir / "board.sqlite";
        ASSERT_TRUE(multiplayer::ServerLeaderboard::Open(file)) << c.what;
        ASSERT_EQ(chmod(file.c_str(), c.file), 0);
        ASSERT_EQ(chmod(dir.Path().c_str(), c.folder), 0);
        const testing_support::ChildOutcome child = testing_support::RunUnprivileged([&] {
            testing_support::RoomServerProcess process(file);
            const bool refused = !process.WaitForLine("not starting").empty();
            const int exitCode = process.StopWith(SIGTERM);
            const std::string& log = process.Log();
            return std::string(refused ? "refused" : "started") + ", exit " + std::to_string(exitCode) +
                   (log.find("listening") == std::string::npos ? ", never listened" : ", listened") +
                   (log.find(file.string()) == std::string::npos ? "" : ", file named") + "\n" + log;
        });
        chmod(dir.Path().c_str(), 0777);
        EXPECT_EQ(child.exitCode, 0) << c.what;
        EXPECT_EQ(child.output.substr(0, child.output.find('\n')), "refused, exit 1, never listened, file named")
            << c.what << ": " << child.output;
    }
}

/// A room server on a board file, with four players whose scores it already acknowledges as stored.
class ServerInAScoreFloodTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string port = process.Port();
        ASSERT_FALSE(port.empty()) << process.Log();
        flood.emplace(multiplayer::ConnectionSettings{"127.0.0.1", static_cast<std::uint16_t>(std::stoi(port))}, 4);
        ASSERT_TRUE(flood->AllWelcomed());
        ASSERT_TRUE(flood->RoundsUntilStored(40)) << "scores are acknowledged as stored\n" << process.Log();
    }

    testing_support::LogCapture capture;
    testing_support::TempDir dir;
    const std::filesystem::path file = dir / "board.sqlite";
    testing_support::RoomServerProcess process{file};
    std::optional<ScoreFlood> flood;
};

TEST_F(ServerInAScoreFloodTest, EveryScoreAcknowledgedAsStoredIsOnDiskAfterTheServerIsKilled) {
    // Killed outright the moment the first answer to a burst comes back: the rest of the burst is on its way to
    // the disk, and whatever answers the server sent before it died are taken in after.
    flood->Burst(20);
    ASSERT_TRUE(flood->ServiceUntilAnotherIsStored()) << process.Log();
    EXPECT_EQ(process.StopWith(SIGKILL), -1);
    flood->ServiceFor(std::chrono::milliseconds(200));
    EXPECT_EQ(flood->MissingFrom(file), std::vector<std::string>{}) << "of " << flood->Stored() << " acknowledged";
}

TEST_F(ServerInAScoreFloodTest, SigtermInAFloodOfScoresEndsItSoonWithEveryAcknowledgedScoreOnDisk) {
    // The players keep submitting while the server stops: they hear the answers and the farewell as it goes.
    std::atomic<bool> stopped = false;
    std::thread players([&] {
        while (!stopped) flood->Round();
    });
    const auto signalled = Clock::now();
    const int exitCode = process.StopWith(SIGTERM);
    const double exitSeconds = std::chrono::duration<double>(Clock::now() - signalled).count();
    stopped = true;
    players.join();
    flood->ServiceFor(std::chrono::milliseconds(200));
    EXPECT_EQ(exitCode, 0) << process.Log();
    EXPECT_LT(exitSeconds, 1.0) << process.Log();
    RecordProperty("exit_ms", std::to_string(static_cast<int>(exitSeconds * 1000.0)));
    EXPECT_NE(process.Log().find("stopped"), std::string::npos) << process.Log();
    EXPECT_EQ(flood->MissingFrom(file), std::vector<std::string>{}) << "of " << flood->Stored() << " acknowledged";
}

}  // namespace
