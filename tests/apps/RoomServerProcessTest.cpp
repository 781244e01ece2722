// The countersteer-rooms program as players meet it: started on a free port, two clients join one room
// through it, see each other and trade properties, events and car states; a game of another protocol
// version is turned away with a reason; SIGTERM closes the rooms and the program exits 0.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "kits/multiplayer/EnetTransport.h"
#include "kits/multiplayer/RoomClient.h"
#include "tests/support/LogCapture.h"

extern char** environ;

namespace {

using namespace multiplayer;
using Clock = std::chrono::steady_clock;

/// The server program running in the background, with its log read from a pipe.
class ServerProcess {
public:
    ServerProcess() {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {CS_ROOMS_BINARY, "--port", "0", "--stats-interval", "0", nullptr};
        EXPECT_EQ(posix_spawn(&pid, CS_ROOMS_BINARY, &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        logFd = fds[0];
        fcntl(logFd, F_SETFL, O_NONBLOCK);
    }
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(logFd);
    }

    /// Reads the log until `pattern` matches a line or 5 s pass; the first capture group, or "".
    std::string WaitForLine(const std::string& pattern) {
        const std::regex expression(pattern);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            ReadLog();
            std::smatch match;
            if (std::regex_search(log, match, expression)) return match.size() > 1 ? match[1].str() : match[0].str();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }
    /// Sends the signal and waits up to 5 s for the exit code; -1 when it did not exit.
    int StopWith(int signal) {
        kill(pid, signal);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                ReadLog();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    const std::string& Log() {
        ReadLog();
        return log;
    }

private:
    void ReadLog() {
        char buffer[4096];
        for (ssize_t n; (n = read(logFd, buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<std::size_t>(n));
    }

    pid_t pid = -1;
    int logFd = -1;
    std::string log;
};

/// Callbacks a test waits on.
struct Seen final : RoomCallbacks {
    bool welcomed = false, joined = false, otherJoined = false, readyHeard = false, closed = false;
    std::vector<CarState> cars;
    std::vector<RoomEvent> events;
    void OnConnectedToMasterServer() override { welcomed = true; }
    void OnRoomJoined() override { joined = true; }
    void OnPlayerJoined(const Player&) override { otherJoined = true; }
    void OnPlayerPropertiesChanged(const Player& p, const PropertyTable& changes) override {
        readyHeard = readyHeard || (!p.isLocal && PropertyBool(changes, "IsPlayerReady"));
    }
    void OnRoomEvent(const RoomEvent& event) override { events.push_back(event); }
    void OnCarState(std::int32_t, const CarState& state) override { cars.push_back(state); }
    void OnDisconnected(DisconnectCause cause) override { closed = cause == DisconnectCause::ServerClosed; }
};

bool ServiceUntil(std::vector<RoomClient*> clients, const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        for (RoomClient* client : clients) client->Service();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(RoomServerProcessTest, TwoPlayersMeetInARoomAndTheServerStopsCleanly) {
    testing_support::LogCapture capture;
    ServerProcess process;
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
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return anaSeen.joined; }));
    ASSERT_TRUE(bo.JoinRoom("Harbour"));
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return boSeen.joined && anaSeen.otherJoined; }));
    EXPECT_EQ(ana.PlayerList().size(), 2u);
    EXPECT_EQ(bo.FindPlayer(ana.LocalActorNumber())->nickname, "Ana");
    EXPECT_TRUE(ana.IsMasterClient());

    bo.SetLocalPlayerProperties({{"IsPlayerReady", true}});
    ana.SetLocalPlayerProperties({{"IsPlayerReady", true}});
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return anaSeen.readyHeard && boSeen.readyHeard; }));

    const NetworkedObject* car = bo.Instantiate("NetworkedCars/Vireo", {0, 0, 0}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return ana.FindObject(car->viewId) != nullptr; }));
    // Twenty states a second, as a race sends them, for a quarter of a second.
    CarState state;
    state.viewId = car->viewId;
    for (int i = 0; i < 5; ++i) {
        state.position.z = static_cast<float>(i);
        ASSERT_TRUE(bo.SendCarState(state));
        ServiceUntil({&ana, &bo}, [] { return false; }, std::chrono::milliseconds(50));
    }
    bo.RaiseEvent(3, {{"finish", true}, {"score", std::int32_t{1234}}});
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return anaSeen.cars.size() >= 3 && !anaSeen.events.empty(); }));
    EXPECT_EQ(anaSeen.events[0].sender, bo.LocalActorNumber());
    EXPECT_EQ(PropertyInt(anaSeen.events[0].content, "score"), 1234);
    EXPECT_GT(anaSeen.cars.back().position.z, anaSeen.cars.front().position.z);

    EXPECT_EQ(process.StopWith(SIGTERM), 0) << process.Log();
    EXPECT_NE(process.Log().find("stopped"), std::string::npos) << process.Log();
    ASSERT_TRUE(ServiceUntil({&ana, &bo}, [&] { return anaSeen.closed && boSeen.closed; }))
        << "the players hear that the server closed";
}

TEST(RoomServerProcessTest, AGameOfAnotherProtocolVersionIsToldWhy) {
    testing_support::LogCapture capture;
    ServerProcess process;
    const std::string port = process.WaitForLine(R"(listening on UDP port (\d+))");
    ASSERT_FALSE(port.empty()) << process.Log();

    EnetClientTransport raw;
    ASSERT_TRUE(raw.Connect("127.0.0.1", static_cast<std::uint16_t>(std::stoi(port))));
    std::optional<Refused> refused;
    bool disconnected = false;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline && !disconnected) {
        TransportEvent event;
        while (raw.Poll(event)) {
            if (event.kind == TransportEvent::Kind::Connected)
                raw.Send(Channel::Reliable, Encode(ClientMessage{Hello{kProtocolMagic, kProtocolVersion + 1, "Future"}}));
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
    EXPECT_EQ(process.StopWith(SIGINT), 0) << process.Log();
}

}  // namespace
