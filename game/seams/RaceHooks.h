#pragma once
// What the race calls in pieces above it: the ad manager's interstitial and the race overlay's replay panel.
// Each hook is optional; the race skips one that is not connected. Each runtime has its own hooks.

#include <functional>

namespace game {

struct RaceHooks {
    /// The ad manager's interstitial; empty while no ad manager runs.
    std::function<void()> showInterstitial;
    /// Hides the results panel and shows the replay panel; empty while the scene has no race overlay.
    std::function<void()> showReplayPanel;

    /// The current runtime's hooks.
    static RaceHooks& Current();
};

}  // namespace game
