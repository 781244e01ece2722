#pragma once
// The leaderboard screen of the desktop games services: each player's best, ranked, with the signed-in
// player's row marked; when the player ranks below the rows shown, the last row shows the player instead.
// With a room server configured it shows the server's shared board once it arrives, and says so; until then,
// or when the server cannot be reached, this machine's board, and says that.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "kits/mobile/LocalLeaderboard.h"

namespace content {

struct LeaderboardRow {
    mobile::LeaderboardEntry entry;
    bool player = false;  ///< the signed-in player's row
};

/// The rows to show of a ranking, at most `rows` of them, keeping the player's own row in view.
std::vector<LeaderboardRow> VisibleRows(const std::vector<mobile::LeaderboardEntry>& ranking,
                                        const std::string& playerId, std::size_t rows);

class LeaderboardPanel : public engine::Component {
public:
    struct RowWidgets {
        engine::Handle<engine::SceneObject> row;
        engine::Handle<engine::Image> plate;
        engine::Handle<engine::TextLabel> rank;
        engine::Handle<engine::TextLabel> name;
        engine::Handle<engine::TextLabel> score;
    };

    engine::Handle<engine::SceneObject> panel;
    engine::Handle<engine::SceneObject> emptyNote;  ///< shown while nobody has a score
    engine::Handle<engine::TextLabel> sourceNote;   ///< whose board the rows are: this machine's or the server's
    std::vector<RowWidgets> rows;
    engine::Color plateColor{0.10f, 0.11f, 0.15f, 0.9f};
    engine::Color playerColor{1.0f, 0.55f, 0.08f, 0.9f};

    /// Fills the rows from the games services' leaderboard and shows the panel.
    void Open(const std::string& leaderboardId);
    void Close();

private:
    void Show(const std::vector<mobile::LeaderboardEntry>& ranking, const std::string& playerId);
    void SaySource(const std::string& text);
    int openings = 0;  // an answer for an earlier opening is not shown
};

}  // namespace content
