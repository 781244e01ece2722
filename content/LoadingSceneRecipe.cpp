#include "content/LoadingSceneRecipe.h"

#include "engine/core/Scene.h"

namespace content {

void LoadingSceneRecipe::Build(engine::Scene& scene) {
    auto& screen = scene.CreateObject("Loading Screen");
    screen.CreateChild("Loading Bar");
}

}  // namespace content
