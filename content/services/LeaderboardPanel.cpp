#include "content/services/LeaderboardPanel.h"

#include <algorithm>

#include "kits/mobile/DesktopGamesServices.h"

namespace content {

std::vector<LeaderboardRow> VisibleRows(const std::vector<mobile::LeaderboardEntry>& ranking,
                                        const std::string& playerId, std::size_t rows) {
    std::vector<LeaderboardRow> shown;
    for (const mobile::LeaderboardEntry& entry : ranking) {
        if (shown.size() == rows) break;
        shown.push_back({entry, entry.playerId == playerId});
    }
    const bool playerShown = std::any_of(shown.begin(), shown.end(), [](const LeaderboardRow& r) { return r.player; });
    if (!playerShown && !shown.empty())
        for (const mobile::LeaderboardEntry& entry : ranking)
            if (entry.playerId == playerId) {
                shown.back() = {entry, true};
                break;
            }
    return shown;
}

void LeaderboardPanel::Open(const std::string& leaderboardId) {
    const auto* services = dynamic_cast<const mobile::DesktopGamesServices*>(mobile::GamesServices::Current());
    const std::vector<mobile::LeaderboardEntry> ranking =
        services ? services->Ranking(leaderboardId) : std::vector<mobile::LeaderboardEntry>{};
    const std::optional<mobile::PlayerAccount> player = services ? services->LastSignedInAccount() : std::nullopt;
    const std::vector<LeaderboardRow> shown = VisibleRows(ranking, player ? player->id : std::string(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowWidgets& widgets = rows[i];
        if (engine::SceneObject* row = widgets.row.Get()) row->SetActive(i < shown.size());
        if (i >= shown.size()) continue;
        const LeaderboardRow& r = shown[i];
        if (engine::Image* plate = widgets.plate.Get()) plate->color = r.player ? playerColor : plateColor;
        if (engine::TextLabel* label = widgets.rank.Get()) label->text = std::to_string(r.entry.rank);
        if (engine::TextLabel* label = widgets.name.Get()) label->text = r.entry.playerName;
        if (engine::TextLabel* label = widgets.score.Get()) label->text = std::to_string(r.entry.score);
    }
    if (engine::SceneObject* note = emptyNote.Get()) note->SetActive(shown.empty());
    if (engine::SceneObject* root = panel.Get()) root->SetActive(true);
}

void LeaderboardPanel::Close() {
    if (engine::SceneObject* root = panel.Get()) root->SetActive(false);
}

}  // namespace content
