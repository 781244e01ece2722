#pragma once
// Builds the screens of the platform services on one canvas above every other (1920 x 1080 reference): per
// ad network a banner strip at the bottom and a full-screen ad card with its countdown and close button; the
// leaderboard panel (ten ranked rows) and the achievements panel (one row per achievement), both hidden until
// opened.

#include "engine/core/SceneObject.h"

namespace content {

class AdPanel;
class AchievementsPanel;
class LeaderboardPanel;

struct ServicePanels {
    AdPanel* primaryAds = nullptr;
    AdPanel* secondaryAds = nullptr;
    LeaderboardPanel* leaderboard = nullptr;
    AchievementsPanel* achievements = nullptr;
};

class ServicePanelsBuilder {
public:
    ServicePanelsBuilder() = delete;

    /// Adds the canvas as a child "Service Panels" of `parent`.
    static ServicePanels Build(engine::SceneObject& parent);

    static constexpr int kLeaderboardRows = 10;
    static constexpr int kAchievementRows = 12;
};

}  // namespace content
