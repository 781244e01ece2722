/*
 * Runs a room server and its clients in turns on the calling thread, so a test decides when either
 * side makes progress. The server sits on a loopback socket and handles network events only while
 * it is pumped. The pumping loop alternates server and clients, then asks a condition whether to
 * stop. That condition usually comes from the journal, which turns callbacks into text lines and
 * keeps some payloads whole for closer checks.
 */
#pragma once
// For the room client's tests: a room server on a free loopback port in this process, a callback target that
// writes each callback down as a line, and a pump that runs server and clients until something happened.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kits/multiplayer/EnetTransport.h"
#include "kits/multiplayer/RoomClient.h"
#include "kits/multiplayer/RoomServer.h"
#include "kits/multiplayer/ServerLeaderboard.h"

namespace multiplayer::testing {

// Steady clock, so the value never runs backwards; it is not a time of day, and only differences
// between two readings mean anything.
inline std::uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class InProcessRoomServer {
public:
    /// On a free port, or on `port`; with the shared leaderboard kept in `leaderboard` when one is given.
    explicit InProcessRoomServer(ServerSettings settings = {}, ServerLeaderboard* leaderboard = nullptr,
                                 std::uint16_t port = 0) {
        std::string error;
        transport = EnetServerTransport::Listen({"127.0.0.1", port, 64}, error);
        EXPECT_TRUE(transport) << error;
        // Overwrites whatever seed the caller put in the settings, so every server built here
        // starts from the same one.
        settings.seed = 11;
        server = std::make_unique<RoomServer>(*transport, directory, settings, leaderboard);
    }
    // Asks the transport for the port, because with port 0 the number is known only once the
    // socket is bound.
    ConnectionSettings Address() const { return {"127.0.0.1", transport->Port()}; }
    void Pump() {
        TransportEvent event;
        while (transport->Poll(event, 0)) server->Handle(event, NowMs());
        // Ticks after the waiting events are drained, so the tick sees their effects; the flush
        // comes last to send what both produced.
        server->Tick(NowMs());
        transport->Flush();
    }

    // The server is built on the transport and directory, so it is declared after them and
    // destroyed first.
    std::unique_ptr<EnetServerTransport> transport;
    InMemoryRoomDirectory directory;
    std::unique_ptr<RoomServer> server;
};

/// Runs the server and the clients until `done` holds or the time is up; false on time-out.
inline bool PumpUntil(InProcessRoomServer* server, std::vector<RoomClient*> clients, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The time is checked only between rounds: a slow round can overrun the limit, and a limit of
    // zero returns false without asking the condition.
    while (std::chrono::steady_clock::now() < deadline) {
        // Null pumps the clients alone, for tests where no server is running.
        if (server) server->Pump();
        for (RoomClient* client : clients) client->Service();
        // Asked after each round, so even a condition that already holds costs one round.
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

/// Writes each callback down as one line, e.g. "joined player 2".
class CallbackJournal final : public RoomCallbacks {
public:
    std::vector<std::string> lines;
    std::vector<RoomInfo> lastRooms;
    std::vector<std::pair<std::int32_t, CarState>> carStates;
    std::vector<RoomEvent> events;

    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // The line is copied but the journal is captured by pointer, so it must outlive the returned
    // function. Lines are not removed here, so an earlier identical line satisfies the condition
    // at once.
    std::function<bool()> Heard(std::string line) const {
        return [this, line] { return Has(line); };
    }

    void OnConnectedToMasterServer() override { lines.push_back("connected to master"); }
    void OnDisconnected(DisconnectCause cause) override { lines.push_back(std::string("disconnected ") + DisconnectCauseName(cause)); }
    void OnLobbyJoined() override { lines.push_back("lobby joined"); }
    void OnLobbyLeft() override { lines.push_back("lobby left"); }
    void OnRoomListChanged(const std::vector<RoomInfo>& rooms) override {
        lastRooms = rooms;
        lines.push_back("room list " + std::to_string(rooms.size()));
    }
    void OnRoomCreated() override { lines.push_back("room created"); }
    void OnRoomCreateFailed(std::int16_t code, const std::string&) override { lines.push_back("create failed " + std::to_string(code)); }
    void OnRoomJoined() override { lines.push_back("room joined"); }
    void OnRoomJoinFailed(std::int16_t code, const std::string&) override { lines.push_back("join failed " + std::to_string(code)); }
    void OnRandomJoinFailed(std::int16_t code, const std::string&) override { lines.push_back("random join failed " + std::to_string(code)); }
    void OnRoomLeft() override { lines.push_back("room left"); }
    void OnPlayerJoined(const Player& p) override { lines.push_back("player joined " + std::to_string(p.actorNumber)); }
    // The suffix makes a different line: waiting for "player left 2" does not match "player left 2
    // inactive".
    void OnPlayerLeft(const Player& p) override {
        lines.push_back("player left " + std::to_string(p.actorNumber) + (p.isInactive ? " inactive" : ""));
    }
    void OnMasterChanged(const Player& p) override { lines.push_back("master " + std::to_string(p.actorNumber)); }
    // One line per changed key, without its value; an empty table writes nothing.
    void OnPlayerPropertiesChanged(const Player& p, const PropertyTable& changes) override {
        for (const auto& [key, value] : changes) lines.push_back("player " + std::to_string(p.actorNumber) + " set " + key);
    }
    void OnRoomPropertiesChanged(const PropertyTable& changes) override {
        for (const auto& [key, value] : changes) lines.push_back("room set " + key);
    }
    void OnPlayerNumbersChanged() override { lines.push_back("numbers changed"); }
    void OnRequestRefused(Operation, std::int16_t code, const std::string&) override { lines.push_back("refused " + std::to_string(code)); }
    void OnRoomEvent(const RoomEvent& event) override {
        events.push_back(event);
        lines.push_back("event " + std::to_string(event.code) + " from " + std::to_string(event.sender));
    }
    void OnObjectSpawned(const NetworkedObject& o) override { lines.push_back("spawned " + std::to_string(o.viewId)); }
    void OnObjectRemoved(const NetworkedObject& o) override { lines.push_back("removed " + std::to_string(o.viewId)); }
    // Writes no line, so wait on carStates instead of Heard.
    void OnCarState(std::int32_t sender, const CarState& state) override { carStates.emplace_back(sender, state); }
};

}  // namespace multiplayer::testing
