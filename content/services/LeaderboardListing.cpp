/*
 * Prints a leaderboard as JSON lines, either from a save file or from a room server. Both ways end
 * in PrintLine, so their output has the same form, while failures go to the error stream with exit
 * code 1. The server way is blocking: FetchPage connects, asks once connected, and services the
 * client in a loop until an answer, a disconnect or the timeout.
 */
#include "content/services/LeaderboardListing.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/services/GP_Manager.h"
#include "kits/mobile/LocalLeaderboard.h"
#include "kits/multiplayer/RoomClient.h"

namespace content {
namespace {

// The ordered JSON type keeps the keys as inserted, where the plain one would sort them to player,
// rank, score. A line break inside a player's name is escaped by dump, so one entry stays one
// line.
void PrintLine(std::ostream& out, std::int64_t rank, const std::string& player, std::int64_t score) {
    nlohmann::ordered_json line;
    line["rank"] = rank;
    line["player"] = player;
    line["score"] = score;
    out << line.dump() << "\n";
}

/// Waits for the board's answer, servicing the client; nothing when the time ran out or the connection ended.
std::optional<multiplayer::LeaderboardPage> FetchPage(multiplayer::RoomClient& client,
                                                      const multiplayer::ConnectionSettings& server) {
    struct Answer final : multiplayer::RoomCallbacks {
        multiplayer::RoomClient* client = nullptr;
        std::uint32_t request = 0;
        bool ended = false;
        std::optional<multiplayer::LeaderboardPage> page;
        // The request can only go out once the connection stands, so it is sent from this callback
        // and its number is kept to recognise the answer.
        void OnConnectedToMasterServer() override {
            request = client->RequestLeaderboard(game::GP_Manager::kLeaderboardId,
                                                 static_cast<int>(multiplayer::Limits::kLeaderboardRows));
        }
        void OnDisconnected(multiplayer::DisconnectCause) override { ended = true; }
        void OnLeaderboardReceived(const multiplayer::LeaderboardPage& received) override {
            if (received.request == request) page = received;
        }
    } answer;
    answer.client = &client;
    // Held in a variable for the whole wait. It is declared after the answer object and therefore
    // destroyed before it.
    const auto registration = client.RegisterCallbackTarget(answer);
    if (!client.ConnectUsingSettings(server)) return std::nullopt;
    using Clock = std::chrono::steady_clock;
    // One deadline covers connecting and answering together. The steady clock keeps it unaffected
    // by changes to the system time.
    const auto until = Clock::now() + std::chrono::duration<double>(kSharedListingTimeout);
    while (!answer.page && !answer.ended && Clock::now() < until) {
        client.Service();
        // A short pause between rounds, so that waiting does not keep a processor core busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return answer.page;
}

}  // namespace

int PrintLeaderboard(const std::filesystem::path& savePath, std::ostream& out, std::ostream& err) {
    // Passing an error code selects the overload of exists that reports through it instead of
    // throwing.
    std::error_code ignored;
    if (!std::filesystem::exists(savePath, ignored)) return 0;  // no save yet: nobody has raced
    const auto tables = mobile::SaveTables::OpenForReading(savePath, "mobile");
    if (!tables) {
        err << "Cannot read the leaderboard in " << savePath.string() << "\n";
        return 1;
    }
    if (!tables->HasTable("leaderboard_scores")) return 0;  // a save from before the board, or never signed in
    for (const mobile::LeaderboardEntry& entry : mobile::LocalLeaderboard(*tables).Ranking(game::GP_Manager::kLeaderboardId))
        PrintLine(out, entry.rank, entry.playerName, entry.score);
    out.flush();
    return 0;
}

int PrintSharedLeaderboard(const multiplayer::ConnectionSettings& server, std::ostream& out, std::ostream& err) {
    const std::string where = server.Text();
    multiplayer::RoomClient client;
    const std::optional<multiplayer::LeaderboardPage> page = FetchPage(client, server);
    // The page is already a copy of its own here, so it outlives the connection. Disconnect has to
    // come before the last Service call, which sends it.
    client.Disconnect();
    client.Service();  // the farewell leaves now, so the server lets go of the connection at once
    if (!page) {
        err << "Cannot reach the room server at " << where << " for the shared leaderboard\n";
        return 1;
    }
    // A server without a board counts as a failure, whereas a board without scores is a success
    // that prints nothing.
    if (!page->available) {
        err << "The room server at " << where << " keeps no shared leaderboard\n";
        return 1;
    }
    for (const multiplayer::LeaderboardRow& row : page->rows) PrintLine(out, row.rank, row.player, row.score);
    out.flush();
    return 0;
}

}  // namespace content
