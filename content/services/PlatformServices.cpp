#include "content/services/PlatformServices.h"

#include "content/services/AchievementsPanel.h"
#include "content/services/HouseAdCatalogue.h"
#include "content/services/LeaderboardPanel.h"
#include "content/services/ServicePanelsBuilder.h"
#include "content/services/SharedLeaderboard.h"
#include "engine/core/Runtime.h"
#include "game/profile/StoredKeys.h"
#include "game/services/GMA_Manager.h"
#include "game/services/GP_Manager.h"
#include "game/services/UA_Manager.h"
#include "kits/mobile/DesktopGamesServices.h"

namespace content {

void StartPlatformServices(engine::Runtime& runtime, const std::filesystem::path& savePath,
                           const PlatformServiceSettings& settings) {
    engine::SceneObject& root = runtime.PersistentScene().CreateObject("Platform Services");
    const ServicePanels panels = ServicePanelsBuilder::Build(root);

    auto games = std::make_unique<mobile::DesktopGamesServices>(runtime, savePath, settings.playerName);
    if (settings.sharedLeaderboard) {
        const std::optional<mobile::PlayerAccount> player = games->LastSignedInAccount();
        SharedLeaderboard::Install(SharedLeaderboard::Open(runtime, savePath, *settings.sharedLeaderboard,
                                                           player ? player->displayName : std::string()));
        // The scores the games services take go to the room server as well, at the same moments.
        games->scoreSubmitted = [](const std::string& leaderboardId, std::int64_t score, const mobile::PlayerAccount& who) {
            if (SharedLeaderboard* shared = SharedLeaderboard::Current()) shared->Submit(leaderboardId, score, who.displayName);
        };
    }
    // A desktop has no screens of the services' own: their buttons open the game's panels.
    games->leaderboardScreen = [panel = engine::Handle<LeaderboardPanel>(panels.leaderboard)] {
        if (LeaderboardPanel* live = panel.Get()) live->Open(game::GP_Manager::kLeaderboardId);
    };
    games->achievementsScreen = [panel = engine::Handle<AchievementsPanel>(panels.achievements)] {
        if (AchievementsPanel* live = panel.Get()) live->Open();
    };
    mobile::GamesServices::Install(std::move(games));

    const std::vector<mobile::HouseAd> ads = HouseAdsFromCatalogues();
    // The save's finished races and the chosen mode say who is playing.
    auto pacing = std::make_shared<mobile::InterstitialPacing>(settings.interstitialCap, [] {
        return mobile::AdAudience{.racesFinished = static_cast<int>(game::keys::Get(game::keys::BestScores).size()),
                                  .online = game::keys::Get(game::keys::SelectedMode) == 1};
    });
    mobile::AdsClient::Install(mobile::AdNetwork::Primary,
                               std::make_unique<mobile::HouseAdsClient>(runtime, settings.primaryAds, ads, pacing));
    mobile::AdsClient::Install(mobile::AdNetwork::Secondary,
                               std::make_unique<mobile::HouseAdsClient>(runtime, settings.secondaryAds, ads, pacing));

    engine::Scene& kept = runtime.PersistentScene();
    kept.CreateObject("Games Services").AddComponent<game::GP_Manager>();
    kept.CreateObject("Primary Ads Manager").AddComponent<game::GMA_Manager>();
    // The game opens on a race, where an interstitial shown as soon as it loads would cover the countdown.
    kept.CreateObject("Secondary Ads Manager").AddComponent<game::UA_Manager>().showInterstitialAtStart = false;
}

}  // namespace content
