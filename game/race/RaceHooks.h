#pragma once
// What the race calls in layers that are not built yet: the ad manager and the race overlay's replay panel.
// Each hook is optional; the race skips one that is not connected.

#include <functional>

namespace game {

struct RaceHooks {
    /// The ad manager's interstitial; empty while the scene has no ad manager.
    static inline std::function<void()> showInterstitial;
    /// Hides the results panel and shows the replay panel; empty while the scene has no race overlay.
    static inline std::function<void()> showReplayPanel;

    /// Disconnects every hook (tests, and a scene that tears its layers down).
    static void Reset();
};

}  // namespace game
