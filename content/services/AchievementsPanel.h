#pragma once
// The achievements screen of the desktop games services: every catalogue achievement, locked or unlocked,
// with the date the games services recorded the unlock.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/TextLabel.h"
#include "kits/mobile/DesktopGamesServices.h"

namespace content {

struct AchievementRow {
    std::string name;
    bool unlocked = false;
    std::string unlockedOn;  ///< "yyyy-mm-dd"; empty when the unlock was not recorded by the services
};

/// One row per catalogue entry, in catalogue order. An achievement counts as unlocked by the game's own mark;
/// its date comes from the services, which only know unlocks made while signed in.
std::vector<AchievementRow> AchievementRows(const std::vector<mobile::UnlockedAchievement>& recorded);

class AchievementsPanel : public engine::Component {
public:
    struct RowWidgets {
        engine::Handle<engine::SceneObject> row;
        engine::Handle<engine::TextLabel> name;
        engine::Handle<engine::TextLabel> state;
    };

    engine::Handle<engine::SceneObject> panel;
    std::vector<RowWidgets> rows;
    engine::Color lockedColor{0.55f, 0.58f, 0.64f, 1.0f};
    engine::Color unlockedColor{1.0f, 0.80f, 0.22f, 1.0f};

    void Open();
    void Close();
};

}  // namespace content
