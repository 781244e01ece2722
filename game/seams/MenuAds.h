#pragma once
// The ad managers as the main menu calls them. game/services' managers connect what they have; an empty hook means
// no such manager runs, and the menu skips that ad. Each runtime has its own hooks.

#include <functional>

namespace game {

struct MenuAds {
    /// The second network's interstitial (asked for when the menu is entered again after a race).
    std::function<void()> uaInterstitial;
    /// The main network's interstitial (asked for when a track is opened).
    std::function<void()> gmaInterstitial;
    /// The main network's banner.
    std::function<void()> gmaBanner;
    /// The main network's rewarded interstitial; a watched one pays coins through its ad manager.
    std::function<void()> gmaRewardedInterstitial;

    /// The current runtime's hooks.
    static MenuAds& Current();
};

}  // namespace game
