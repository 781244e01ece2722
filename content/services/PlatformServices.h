#pragma once
// Starts the platform services of the desktop game: the games services kept in the save (and, with a room
// server configured, its shared leaderboard beside the local one), house ads for both ad networks, and one
// object kept for the whole run that holds the games-services and ad managers and their screens.

#include <filesystem>
#include <optional>
#include <string>

#include "kits/mobile/HouseAdsClient.h"
#include "kits/multiplayer/ConnectionSettings.h"

namespace engine {
class Runtime;
}

namespace content {

struct PlatformServiceSettings {
    mobile::HouseAdSettings primaryAds{.seed = 1};
    mobile::HouseAdSettings secondaryAds{.seed = 2};
    /// Shared by both networks: no interstitial in a new save's first 3 races or online, and 4 minutes at least
    /// between two (InterstitialCap's defaults).
    mobile::InterstitialCap interstitialCap;
    std::string playerName;  ///< the desktop profile made at the first sign-in; empty: the computer's user name
    /// The room server whose shared leaderboard takes the player's scores too; none: this computer's board only.
    std::optional<multiplayer::ConnectionSettings> sharedLeaderboard;
};

/// Installs the backends in the runtime and adds "Platform Services" to its kept objects; the managers start
/// on the next frame. The save must be open already.
void StartPlatformServices(engine::Runtime& runtime, const std::filesystem::path& savePath,
                           const PlatformServiceSettings& settings = {});

}  // namespace content
