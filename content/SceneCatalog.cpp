#include "content/SceneCatalog.h"

#include "content/LoadingSceneRecipe.h"
#include "engine/core/SceneLoading.h"

namespace content {

void RegisterScenes() {
    engine::SceneRegistry::Register(0, "Loading", [] { return std::make_unique<LoadingSceneRecipe>(); });
}

}  // namespace content
