/*
 * Joins the achievement catalogue with the saved unlock flags and the unlock dates recorded by the
 * desktop games service, then writes the result into row widgets that already exist. The rows are
 * worked out afresh at each opening, so the panel reflects the save at that moment.
 */
#include "content/services/AchievementsPanel.h"

#include "game/catalog/Achievements.h"
#include "game/profile/StoredKeys.h"

namespace content {

std::vector<AchievementRow> AchievementRows(const std::vector<mobile::UnlockedAchievement>& recorded) {
    std::vector<AchievementRow> rows;
    const auto catalogue = game::Achievements::Instance();
    if (!catalogue) return rows;
    for (const game::Achievement& entry : catalogue->achievement) {
        // The saved key alone decides whether a row is unlocked; a record only adds the date, cut
        // to its first ten characters.
        const bool unlocked = game::keys::Has(game::keys::AchievementUnlocked(entry.achievementName));
        AchievementRow row{entry.achievementName, unlocked, {}};
        for (const mobile::UnlockedAchievement& unlock : recorded)
            if (unlock.id == entry.achievementIDGP) row.unlockedOn = unlock.unlockedAt.substr(0, 10);
        rows.push_back(std::move(row));
    }
    return rows;
}

void AchievementsPanel::Open() {
    // With another service, or none, the cast gives null and the rows appear without dates.
    const auto* services = dynamic_cast<const mobile::DesktopGamesServices*>(mobile::GamesServices::Current());
    const std::vector<AchievementRow> shown =
        AchievementRows(services ? services->UnlockedAchievements() : std::vector<mobile::UnlockedAchievement>{});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With five row widgets and three achievements, the last two widgets are hidden;
        // achievements beyond the widgets are not shown.
        if (engine::SceneObject* row = rows[i].row.Get()) row->SetActive(i < shown.size());
        if (i >= shown.size()) continue;
        if (engine::TextLabel* label = rows[i].name.Get()) {
            label->text = shown[i].name;
            label->color = shown[i].unlocked ? unlockedColor : lockedColor;
        }
        if (engine::TextLabel* label = rows[i].state.Get()) {
            label->text = !shown[i].unlocked          ? "Locked"
                          : shown[i].unlockedOn.empty() ? "Unlocked"
                                                        : "Unlocked " + shown[i].unlockedOn;
            label->color = shown[i].unlocked ? unlockedColor : lockedColor;
        }
    }
    if (engine::SceneObject* root = panel.Get()) root->SetActive(true);
}

void AchievementsPanel::Close() {
    if (engine::SceneObject* root = panel.Get()) root->SetActive(false);
}

}  // namespace content
