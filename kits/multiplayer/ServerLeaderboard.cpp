/*
 * Adapts the mobile kit's local leaderboard to the server: submissions and queries go through one
 * board working on the tables this object owns, and entries come back as protocol rows of rank,
 * name and score.
 */
#include "kits/multiplayer/ServerLeaderboard.h"

#include "engine/core/Log.h"

namespace multiplayer {
namespace {

constexpr const char* kTag = "leaderboard";

LeaderboardRow RowOf(const mobile::LeaderboardEntry& entry) { return {entry.rank, entry.playerName, entry.score}; }

}  // namespace

std::unique_ptr<ServerLeaderboard> ServerLeaderboard::Open(const std::filesystem::path& path) {
    std::unique_ptr<mobile::SaveTables> tables = mobile::SaveTables::Open(path, mobile::LocalLeaderboard::kSchema, kTag);
    if (!tables) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<ServerLeaderboard>(new ServerLeaderboard(std::move(tables)));
}

// The board is built on *tables, so `tables` must stay declared before `board`: it is then filled
// first and destroyed last. A parameter also called `tables` would hide the member and be null
// here after the move.
ServerLeaderboard::ServerLeaderboard(std::unique_ptr<mobile::SaveTables> t) : tables(std::move(t)), board(*tables) {}

bool ServerLeaderboard::Submit(const std::string& leaderboardId, const std::string& player, std::int64_t score) {
    // Zero is accepted.
    if (score < 0) {
        engine::Log::Warning(kTag, "refused a negative score from \"" + player + "\"");
        return false;
    }
    // The server knows a player only by name, so the name is the player's id as well.
    return board.Submit(leaderboardId, mobile::PlayerAccount{player, player, ""}, score, "");
}

std::vector<LeaderboardRow> ServerLeaderboard::Top(const std::string& leaderboardId, std::size_t rows) const {
    std::vector<LeaderboardRow> top;
    for (const mobile::LeaderboardEntry& entry : board.Top(leaderboardId, rows)) top.push_back(RowOf(entry));
    return top;
}

// Looks the player up by the string Submit stored as the id.
std::optional<LeaderboardRow> ServerLeaderboard::Standing(const std::string& leaderboardId, const std::string& player) const {
    const std::optional<mobile::LeaderboardEntry> entry = board.Standing(leaderboardId, player);
    return entry ? std::optional<LeaderboardRow>(RowOf(*entry)) : std::nullopt;
}

}  // namespace multiplayer
