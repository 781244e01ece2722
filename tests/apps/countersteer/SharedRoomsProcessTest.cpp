// Room servers beyond one machine, as players meet them: two countersteer-rooms programs share one real Redis
// started by the test. A room made on one server is listed in the other's lobby and joined through a redirect (two
// bot games race in it); both servers read and write one leaderboard, which keeps what they acknowledged through
// a SIGKILL of a server and of Redis; a server killed outright leaves the directory when its rooms' time to live
// runs out without the other's players noticing; and Redis stopped for 10 s under load leaves every room going on
// and the directory back afterwards.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/SqlitePreferenceBackend.h"
#include "kits/multiplayer/ConnectionSettings.h"
#include "kits/multiplayer/RoomClient.h"
#include "tests/apps/countersteer/support/GameProcess.h"
#include "tests/apps/countersteer/support/SaveState.h"
#include "tests/apps/support/RoomServerProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RedisServerProcess.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace multiplayer;
using testing_support::GameLaunch;
using testing_support::GameOutcome;
using testing_support::RoomServerProcess;
using Clock = std::chrono::steady_clock;

constexpr const char* kBoard = "LB_DRIFT_SCORE_001";  // the board the game submits to and lists

/// A player in the test's own process, with what the server told it.
struct Player final : RoomCallbacks {
    RoomClient client;
    bool welcomed = false, joined = false, disconnected = false;
    std::map<std::string, RoomListing> lobby;  // the rooms the lobby lists now
    std::vector<std::int32_t> arrivals;        // actors that joined this player's room
    int events = 0;
    std::int16_t createFailed = 0;
    std::map<std::uint32_t, bool> scores;  // request: stored

    Player(const std::string& nickname, const std::string& port) {
        client.AddCallbackTarget(*this);
        client.SetNickname(nickname);
        client.ConnectUsingSettings({"127.0.0.1", static_cast<std::uint16_t>(std::stoi(port))});
    }
    void OnConnectedToMasterServer() override { welcomed = true; }
    void OnRoomJoined() override { joined = true; }
    void OnDisconnected(DisconnectCause) override { disconnected = true; }
    void OnPlayerJoined(const multiplayer::Player& player) override { arrivals.push_back(player.actorNumber); }
    void OnRoomEvent(const RoomEvent&) override { ++events; }
    void OnScoreSubmitted(std::uint32_t request, bool stored) override { scores[request] = stored; }
    void OnRoomCreateFailed(std::int16_t code, const std::string&) override { createFailed = code; }
    void OnRoomListChanged(const std::vector<RoomInfo>& rooms) override {
        for (const RoomInfo& room : rooms)
            if (room.removedFromList)
                lobby.erase(room.name);
            else
                lobby[room.name] = room;
    }
};

/// Services the players until `done` holds or the time runs out; whether it held.
bool ServiceUntil(const std::vector<Player*>& players, const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
        for (Player* player : players) player->client.Service();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

class SharedRoomsProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (testing_support::RedisServerProcess::Program().empty())
            GTEST_SKIP() << "redis-server is not installed (scripts/common.sh installs it)";
        redis = std::make_unique<testing_support::RedisServerProcess>();
        ASSERT_TRUE(redis->Command({"PING"})) << redis->Log();
    }
    std::unique_ptr<RoomServerProcess> Server() {
        return std::make_unique<RoomServerProcess>(std::vector<std::string>{"--redis", redis->Address()});
    }
    /// The board as `--leaderboard --connect` prints it through the server at the port.
    GameOutcome Listing(const std::string& port) {
        GameLaunch launch;
        launch.args = {"--leaderboard", "--connect", "127.0.0.1:" + port};
        return testing_support::RunGame(launch, dir.Path());
    }
    /// The listing, asked again until it is `expected` or 5 s pass (a server reconnecting to Redis answers
    /// "unavailable" meanwhile).
    std::string ListingBecomes(const std::string& port, const std::string& expected) {
        std::string out;
        for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
            if ((out = Listing(port).out) == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return out;
    }

    testing_support::LogCapture log;
    testing_support::TempDir dir;
    std::unique_ptr<testing_support::RedisServerProcess> redis;
};

GameLaunch OnlineBot(const std::string& port, const fs::path& save, int seed) {
    GameLaunch launch;
    launch.args = {"--headless", "--bot",     "--online", "--connect", "127.0.0.1:" + port,  "--room",
                   "Harbour",    "--players", "2",        "--seed",    std::to_string(seed), "--prefs",
                   save.string()};
    return launch;
}

TEST_F(SharedRoomsProcessTest, ABotOnTheOtherServerJoinsTheRoomThroughTheRedirectAndTheyRace) {
    const auto a = Server(), b = Server();
    const std::string portA = a->Port(), portB = b->Port();
    ASSERT_FALSE(portA.empty() || portB.empty()) << a->Log() << b->Log();

    testing_support::GameProcess first(OnlineBot(portA, dir / "first.sqlite", 1), dir.Path());
    std::string created;
    for (int tries = 0; tries < 6 && created.empty(); ++tries) created = a->WaitForLine(R"(room "Harbour" created)");
    ASSERT_FALSE(created.empty()) << a->Log();
    testing_support::GameProcess second(OnlineBot(portB, dir / "second.sqlite", 2), dir.Path());
    const GameOutcome one = first.Wait();
    const GameOutcome two = second.Wait();

    for (const GameOutcome* bot : {&one, &two}) {
        ASSERT_EQ(bot->exitCode, 0) << bot->err;
        EXPECT_TRUE(std::regex_match(bot->out, std::regex(R"(\{"playerScore":.*"track":2,"players":2\}\n)")))
            << bot->out;
    }
    EXPECT_NE(two.err.find("the room \"Harbour\" is on the room server at 127.0.0.1:" + portA + "; joining it there"),
              std::string::npos)
        << two.err;
    // The room lived on A alone: B refused no join and made no room of that name.
    EXPECT_EQ(b->Log().find("room \"Harbour\" created"), std::string::npos) << b->Log();
    EXPECT_EQ(a->StopWith(SIGTERM), 0);
    EXPECT_EQ(b->StopWith(SIGTERM), 0);
}

/// A fresh save whose online settings name the server at 127.0.0.1:port.
void PointSaveAt(const fs::path& save, const std::string& port) {
    fs::create_directories(save.parent_path());
    auto prefs = engine::SqlitePreferenceBackend::Open(save);
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(prefs->Write(ConnectionSettings::kAddressKey, engine::PreferenceValue{std::string("127.0.0.1")}));
    ASSERT_TRUE(prefs->Write(ConnectionSettings::kPortKey, engine::PreferenceValue{std::stoi(port)}));
}

// Each bot race submits its finish, which raises the save's best: Ada's through A first, then Bo's through B;
// equal scores rank by who reached them first. Cy's score is acknowledged by A, which is killed that moment, and
// then Redis is killed too.
TEST_F(SharedRoomsProcessTest, BothServersKeepOneBoardThroughAKilledServerAndAKilledRedis) {
    auto a = Server();
    const auto b = Server();
    const std::string portA = a->Port(), portB = b->Port();
    ASSERT_FALSE(portA.empty() || portB.empty()) << a->Log() << b->Log();
    for (const auto& [player, port] : std::vector<std::pair<std::string, std::string>>{{"Ada", portA}, {"Bo", portB}}) {
        const fs::path save = dir / player / "prefs.sqlite";
        PointSaveAt(save, port);
        GameLaunch race = testing_support::BotRace(save);
        race.args.insert(race.args.end(), {"--player", player});
        const GameOutcome raced = testing_support::RunGame(race, dir.Path());
        ASSERT_EQ(raced.exitCode, 0) << raced.err;
        EXPECT_NE(raced.err.find("stored on the shared leaderboard at 127.0.0.1:" + port), std::string::npos)
            << raced.err;
    }
    const std::string best = std::to_string(testing_support::SeedOneRace().entry);
    const std::string both = "{\"rank\":1,\"player\":\"Ada\",\"score\":" + best + "}\n{\"rank\":2,\"player\":\"Bo\",\"score\":" +
                             best + "}\n";
    EXPECT_EQ(Listing(portA).out, both);
    EXPECT_EQ(Listing(portB).out, both);

    Player cy("Cy", portA);
    ASSERT_TRUE(ServiceUntil({&cy}, [&] { return cy.welcomed; }));
    const std::uint32_t request = cy.client.SubmitScore(kBoard, 4321);
    ASSERT_TRUE(ServiceUntil({&cy}, [&] { return cy.scores.count(request) > 0; }));
    a->StopWith(SIGKILL);
    ASSERT_TRUE(cy.scores[request]);
    redis->Stop(SIGKILL);
    ASSERT_TRUE(redis->Start()) << redis->Log();

    const std::string all = both + "{\"rank\":3,\"player\":\"Cy\",\"score\":4321}\n";
    EXPECT_EQ(ListingBecomes(portB, all), all);
    a = Server();
    const std::string again = a->Port();
    ASSERT_FALSE(again.empty()) << a->Log();
    EXPECT_EQ(ListingBecomes(again, all), all);
    EXPECT_EQ(b->StopWith(SIGTERM), 0) << b->Log();
}

TEST_F(SharedRoomsProcessTest, AKilledServersRoomsLeaveTheDirectoryAndTheOtherServersPlayersGoOn) {
    auto a = Server();
    const auto b = Server();
    const std::string portA = a->Port(), portB = b->Port();
    ASSERT_FALSE(portA.empty() || portB.empty()) << a->Log() << b->Log();
    Player dock("DockHost", portA), quay("QuayHost", portB), lobbyist("Watcher", portB);
    const std::vector<Player*> all{&dock, &quay, &lobbyist};
    ASSERT_TRUE(ServiceUntil(all, [&] { return dock.welcomed && quay.welcomed && lobbyist.welcomed; }));
    ASSERT_TRUE(dock.client.CreateRoom("Dock"));
    ASSERT_TRUE(quay.client.CreateRoom("Quay"));
    ASSERT_TRUE(lobbyist.client.JoinLobby());
    ASSERT_TRUE(ServiceUntil(all, [&] { return dock.joined && quay.joined && lobbyist.lobby.count("Dock"); }))
        << a->Log() << b->Log();
    EXPECT_EQ(lobbyist.lobby["Dock"].playerCount, 1);
    // Names are taken across the directory: B refuses a second "Dock".
    Player copycat("Copycat", portB);
    bool refused = false;
    struct Refusal final : RoomCallbacks {
        bool& refused;
        explicit Refusal(bool& refused) : refused(refused) {}
        void OnRoomCreateFailed(std::int16_t code, const std::string&) override { refused = code == kRoomNameTaken; }
    } refusal(refused);
    copycat.client.AddCallbackTarget(refusal);
    ASSERT_TRUE(ServiceUntil({&copycat}, [&] { return copycat.welcomed; }));
    ASSERT_TRUE(copycat.client.CreateRoom("Dock"));
    EXPECT_TRUE(ServiceUntil({&copycat}, [&] { return refused; }));

    a->StopWith(SIGKILL);
    // Its time to live is 3 s; the lobby hears of it within a read and a lobby update after that.
    const auto killed = Clock::now();
    ASSERT_TRUE(ServiceUntil(
        all, [&] { return !lobbyist.lobby.count("Dock"); }, std::chrono::seconds(8)));
    EXPECT_GT(Clock::now() - killed, std::chrono::milliseconds(1500)) << "the room went before its time ran out";
    // B's own room and players never noticed.
    EXPECT_TRUE(lobbyist.lobby.count("Quay"));
    EXPECT_FALSE(quay.disconnected || lobbyist.disconnected);
    EXPECT_TRUE(quay.client.InRoom());
    ASSERT_TRUE(lobbyist.client.JoinRoom("Quay"));
    EXPECT_TRUE(ServiceUntil(all, [&] { return lobbyist.joined && !quay.arrivals.empty(); }));
    EXPECT_EQ(b->StopWith(SIGTERM), 0) << b->Log();
}

TEST_F(SharedRoomsProcessTest, RedisStoppedForTenSecondsUnderLoadLeavesTheRoomsGoingAndTheDirectoryComesBack) {
    const auto a = Server(), b = Server();
    const std::string portA = a->Port(), portB = b->Port();
    ASSERT_FALSE(portA.empty() || portB.empty()) << a->Log() << b->Log();
    // The guest reaches the room on A through B's redirect; the watcher stays in B's lobby.
    Player host("PierHost", portA), guest("PierGuest", portB), watcher("Watcher", portB);
    const std::vector<Player*> all{&host, &guest, &watcher};
    ASSERT_TRUE(ServiceUntil(all, [&] { return host.welcomed && guest.welcomed && watcher.welcomed; }));
    ASSERT_TRUE(host.client.CreateRoom("Pier"));
    ASSERT_TRUE(guest.client.JoinLobby());
    ASSERT_TRUE(watcher.client.JoinLobby());
    ASSERT_TRUE(
        ServiceUntil(all, [&] { return host.joined && guest.lobby.count("Pier") && watcher.lobby.count("Pier"); }));
    ASSERT_TRUE(guest.client.JoinRoom("Pier"));
    ASSERT_TRUE(ServiceUntil(all, [&] { return guest.joined; })) << a->Log() << b->Log();
    EXPECT_FALSE(guest.disconnected) << "a redirect is no disconnection";

    // The host raises an event every 50 ms throughout; each second of the pause must see them arrive.
    auto traffic = [&](std::chrono::milliseconds time) {
        const int before = guest.events;
        for (const auto until = Clock::now() + time; Clock::now() < until;) {
            host.client.RaiseEvent(7, {});
            ServiceUntil(
                all, [] { return false; }, std::chrono::milliseconds(50));
        }
        return guest.events - before;
    };
    ASSERT_GT(traffic(std::chrono::milliseconds(500)), 0);
    redis->Pause();
    const std::uint32_t request = guest.client.SubmitScore(kBoard, 777);
    std::vector<int> perSecond;
    bool listedDuringPause = true;
    for (int second = 0; second < 10; ++second) {
        // Halfway through, a room asked for on B cannot have its name claimed: it is refused, not made blind.
        if (second == 5) {
            EXPECT_TRUE(watcher.client.CreateRoom("Storm"));
        }
        perSecond.push_back(traffic(std::chrono::seconds(1)));
        listedDuringPause = listedDuringPause && watcher.lobby.count("Pier") > 0;
    }
    EXPECT_EQ(watcher.createFailed, kServerFull);
    EXPECT_EQ(guest.scores.count(request), 0u) << "a score was acknowledged while Redis answered nothing";
    redis->Resume();
    for (std::size_t second = 0; second < perSecond.size(); ++second)
        EXPECT_GT(perSecond[second], 10) << "second " << second << " of the pause";
    EXPECT_FALSE(listedDuringPause) << "B went on listing A's room with no word from the directory";
    EXPECT_NE(a->Log().find("lost Redis at " + redis->Address()), std::string::npos) << a->Log();
    EXPECT_NE(b->Log().find("lost Redis at " + redis->Address()), std::string::npos) << b->Log();

    // Back: the waiting score is stored, and B's lobby lists A's room again.
    EXPECT_TRUE(ServiceUntil(
        all, [&] { return guest.scores.count(request) && watcher.lobby.count("Pier"); }, std::chrono::seconds(10)));
    EXPECT_TRUE(guest.scores[request]);
    EXPECT_FALSE(host.disconnected || guest.disconnected || watcher.disconnected);
    EXPECT_EQ(a->StopWith(SIGTERM), 0) << a->Log();
    EXPECT_EQ(b->StopWith(SIGTERM), 0) << b->Log();
}

}  // namespace
