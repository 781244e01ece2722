#include "content/SceneCatalog.h"

#include "content/LoadingSceneRecipe.h"
#include "content/track/TrackSceneRecipe.h"
#include "engine/core/SceneLoading.h"

namespace content {

void RegisterScenes() {
    engine::SceneRegistry::Register(0, "Loading", [] { return std::make_unique<LoadingSceneRecipe>(); });
    engine::SceneRegistry::Register(2, "Harbour Loop", [] { return std::make_unique<TrackSceneRecipe>("tracks/HarbourLoop"); });
}

}  // namespace content
