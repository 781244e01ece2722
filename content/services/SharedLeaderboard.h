#pragma once
// The configured room server's shared leaderboard as the game uses it. Every score the games services take for
// the signed-in player is also queued in the save's outbox and sent over a room-service connection of its own;
// it leaves the outbox only when the server says it stored it, so a score made while the server cannot be
// reached goes out on a later connection, in this run or the next. The leaderboard panel fetches the shared
// board through it. Connecting never blocks a frame: the connection is made and serviced frame by frame.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/RuntimeSystem.h"
#include "kits/mobile/SaveTables.h"
#include "kits/mobile/ScoreOutbox.h"
#include "kits/multiplayer/ConnectionSettings.h"
#include "kits/multiplayer/RoomClient.h"

namespace content {

class SharedLeaderboard final : public engine::RuntimeSystem, public multiplayer::RoomCallbacks {
public:
    /// (s, real time) between connection attempts while scores wait or a board is asked for.
    static constexpr double kRetryInterval = 30.0;
    /// (s, real time) a fetch waits for the server's answer before it is given up.
    static constexpr double kFetchTimeout = 3.0;

    using PageHandler = std::function<void(const std::optional<multiplayer::LeaderboardPage>& page)>;

    /// Opens the outbox in the save at savePath and starts connecting to `server` (over ENet unless a client is
    /// given); nullptr (logged) when the save cannot hold the outbox. `playerName` is the signed-in player's, or
    /// empty before anyone signed in.
    static std::unique_ptr<SharedLeaderboard> Open(engine::Runtime& runtime, const std::filesystem::path& savePath,
                                                   const multiplayer::ConnectionSettings& server,
                                                   const std::string& playerName,
                                                   std::unique_ptr<multiplayer::RoomClient> client = {});
    ~SharedLeaderboard() override;

    /// This runtime's, or nullptr when no room server is configured.
    static SharedLeaderboard* Current();
    /// Makes it this runtime's (nullptr removes it).
    static void Install(std::unique_ptr<SharedLeaderboard> shared);

    /// Queues the player's score for the board and sends it as soon as the server is connected.
    void Submit(const std::string& leaderboardId, std::int64_t score, const std::string& playerName);
    /// Asks for the best `rows` and the player's own row; `done` gets the page, or nothing when the server could
    /// not be reached or keeps no leaderboard.
    void Fetch(const std::string& leaderboardId, int rows, const std::string& playerName, PageHandler done);
    /// For a game about to exit: services the connection for at most `seconds` of real time while sent scores
    /// wait for their answer, then closes the connection. A connection that has not come up yet is not waited for.
    void Settle(double seconds);

    /// Scores in the outbox, not yet stored by the server.
    std::vector<mobile::QueuedScore> Waiting() const { return outbox.Pending(); }
    const multiplayer::ConnectionSettings& Server() const { return server; }

    void LateFrame() override;
    /// Services the connection and the timers for `seconds` of real time.
    void Advance(double seconds);

    void OnConnectedToMasterServer() override;
    void OnDisconnected(multiplayer::DisconnectCause cause) override;
    void OnScoreSubmitted(std::uint32_t request, bool stored) override;
    void OnLeaderboardReceived(const multiplayer::LeaderboardPage& page) override;

private:
    struct FetchRequest {
        std::string leaderboardId;
        int rows = 0;
        PageHandler done;
        double deadline = 0.0;
        std::uint32_t request = 0;  // 0 until sent
    };

    SharedLeaderboard(engine::Runtime& runtime, std::unique_ptr<mobile::SaveTables> tables,
                      const multiplayer::ConnectionSettings& server, const std::string& playerName,
                      std::unique_ptr<multiplayer::RoomClient> client);
    void ConnectSoon() { nextAttempt = std::min(nextAttempt, clock); }
    void ConnectIfDue();
    void SendWaiting();
    void SendFetches();
    void TakeName(const std::string& playerName);

    std::unique_ptr<mobile::SaveTables> tables;
    mobile::ScoreOutbox outbox;
    multiplayer::ConnectionSettings server;
    std::unique_ptr<multiplayer::RoomClient> client;
    std::map<std::uint32_t, mobile::QueuedScore> sent;  // by request number, until the server answers
    std::vector<FetchRequest> fetches;
    double clock = 0.0;        // (s) real time this has been advanced by
    double nextAttempt = 0.0;  // (s) on `clock`
    bool attempted = false;
};

}  // namespace content
