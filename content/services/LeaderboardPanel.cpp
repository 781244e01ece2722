/*
 * Shows a ranking in a fixed set of row widgets, first this machine's and then, when a shared
 * board is configured, the server's. Open fills and shows the panel at once from local data and
 * starts the fetch; the callback later replaces the rows and the source note. Show draws both
 * rankings, and VisibleRows picks which entries fit. A counter of openings ties each answer to the
 * opening that asked for it.
 */
#include "content/services/LeaderboardPanel.h"

#include <algorithm>

#include "content/services/SharedLeaderboard.h"
#include "kits/mobile/DesktopGamesServices.h"

namespace content {

// Takes the top of the ranking and, if the player is not in it, overwrites the last row with the
// player's entry. With 3 rows and a ranking A, B, C, D, E, player E gets A, B, E, and E keeps rank
// 5. A player without an entry changes nothing.
std::vector<LeaderboardRow> VisibleRows(const std::vector<mobile::LeaderboardEntry>& ranking,
                                        const std::string& playerId, std::size_t rows) {
    std::vector<LeaderboardRow> shown;
    for (const mobile::LeaderboardEntry& entry : ranking) {
        if (shown.size() == rows) break;
        shown.push_back({entry, entry.playerId == playerId});
    }
    const bool playerShown = std::any_of(shown.begin(), shown.end(), [](const LeaderboardRow& r) { return r.player; });
    // The check for an empty list matters when there are no rows at all, since back() needs an
    // element.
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
    // Without a signed-in account the id is empty.
    Show(ranking, player ? player->id : std::string());
    if (engine::SceneObject* root = panel.Get()) root->SetActive(true);
    // Captured by value in the callback: if the panel is opened a second time while the first
    // fetch runs, the first answer carries 1, finds 2 and is dropped.
    const int opening = ++openings;

    SharedLeaderboard* shared = SharedLeaderboard::Current();
    if (!shared) return SaySource("This machine's board");
    const multiplayer::ConnectionSettings& server = shared->Server();
    const std::string where = server.Text();
    // Written before Fetch starts, so this interim note cannot overwrite one set by the answer.
    SaySource("This machine's board, while the shared board of " + where + " is fetched");
    // The callback may run after the panel is gone, so it holds a handle that it checks and its
    // own copy of the server's text.
    shared->Fetch(leaderboardId, static_cast<int>(rows.size()), player ? player->displayName : std::string(),
                  [self = engine::Handle<LeaderboardPanel>(this), opening,
                   where](const std::optional<multiplayer::LeaderboardPage>& page) {
                      LeaderboardPanel* live = self.Get();
                      if (!live || live->openings != opening) return;
                      if (!page)
                          return live->SaySource("The room server " + where +
                                                 " cannot be reached: this is this machine's board");
                      // The server names a player by name alone; the own row joins the ranking so it stays in view.
                      std::vector<mobile::LeaderboardEntry> sharedRanking;
                      // The name fills both the id and the name field, which lets VisibleRows find
                      // the own row by comparing names.
                      for (const multiplayer::LeaderboardRow& row : page->rows)
                          sharedRanking.push_back({row.rank, row.player, row.player, row.score});
                      const std::string own = page->own ? page->own->player : std::string();
                      // Added only when the page does not already list the player, which avoids a
                      // double row. With 10 rows and the player at rank 37, the list grows to 11
                      // entries and VisibleRows puts the player in the tenth row.
                      if (page->own && std::none_of(page->rows.begin(), page->rows.end(), [&](const auto& row) {
                              return row.player == own;
                          }))
                          sharedRanking.push_back({page->own->rank, own, own, page->own->score});
                      live->Show(sharedRanking, own);
                      live->SaySource("Shared board of the room server " + where);
                  });
}

// Sets the plate colour on each filled row, not just the player's, because a widget may still be
// coloured from the ranking drawn before.
void LeaderboardPanel::Show(const std::vector<mobile::LeaderboardEntry>& ranking, const std::string& playerId) {
    const std::vector<LeaderboardRow> shown = VisibleRows(ranking, playerId, rows.size());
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
}

void LeaderboardPanel::SaySource(const std::string& text) {
    if (engine::TextLabel* label = sourceNote.Get()) label->text = text;
}

// Leaves the counter alone, so an answer arriving after closing still updates the rows, but it
// does not bring the panel back.
void LeaderboardPanel::Close() {
    if (engine::SceneObject* root = panel.Get()) root->SetActive(false);
}

}  // namespace content
