#pragma once
// Starts the platform services of the desktop game: the games services kept in the save, house ads for
// both ad networks, and one object kept for the whole run that holds the games-services and ad managers
// and their screens.

#include <filesystem>

#include "kits/mobile/HouseAdsClient.h"

namespace engine {
class Runtime;
}

namespace content {

struct PlatformServiceSettings {
    mobile::HouseAdSettings primaryAds{.seed = 1};
    mobile::HouseAdSettings secondaryAds{.seed = 2};
};

/// Installs the backends in the runtime and adds "Platform Services" to its kept objects; the managers start
/// on the next frame. The save must be open already.
void StartPlatformServices(engine::Runtime& runtime, const std::filesystem::path& savePath,
                           const PlatformServiceSettings& settings = {});

}  // namespace content
