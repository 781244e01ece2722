#include "content/SceneCatalog.h"

#include "content/LoadingSceneRecipe.h"
#include "content/menu/MainMenuSceneRecipe.h"
#include "content/track/TrackSceneRecipe.h"
#include "engine/core/SceneLoading.h"

namespace content {

void RegisterScenes() {
    const std::vector<MenuTrackEntry> tracks = {{.buildIndex = 2, .asset = "tracks/HarbourLoop", .data = nullptr}};
    engine::SceneRegistry::Register(0, "Loading", [] { return std::make_unique<LoadingSceneRecipe>(); });
    engine::SceneRegistry::Register(1, "Main Menu", [tracks] { return std::make_unique<MainMenuSceneRecipe>(tracks); });
    for (const MenuTrackEntry& track : tracks)
        engine::SceneRegistry::Register(track.buildIndex, "Harbour Loop",
                                        [asset = track.asset] { return std::make_unique<TrackSceneRecipe>(asset); });
}

}  // namespace content
