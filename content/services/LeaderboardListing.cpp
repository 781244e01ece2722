#include "content/services/LeaderboardListing.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "game/services/GP_Manager.h"
#include "kits/mobile/LocalLeaderboard.h"

namespace content {

int PrintLeaderboard(const std::filesystem::path& savePath, std::ostream& out, std::ostream& err) {
    std::error_code ignored;
    if (!std::filesystem::exists(savePath, ignored)) return 0;  // no save yet: nobody has raced
    const auto tables = mobile::SaveTables::OpenForReading(savePath, "mobile");
    if (!tables) {
        err << "Cannot read the leaderboard in " << savePath.string() << "\n";
        return 1;
    }
    if (!tables->HasTable("leaderboard_scores")) return 0;  // a save from before the board, or never signed in
    for (const mobile::LeaderboardEntry& entry : mobile::LocalLeaderboard(*tables).Ranking(game::GP_Manager::kLeaderboardId)) {
        nlohmann::ordered_json line;
        line["rank"] = entry.rank;
        line["player"] = entry.playerName;
        line["score"] = entry.score;
        out << line.dump() << "\n";
    }
    out.flush();
    return 0;
}

}  // namespace content
