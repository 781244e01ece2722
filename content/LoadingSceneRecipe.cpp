#include "content/LoadingSceneRecipe.h"

#include "content/options/GameMusic.h"
#include "engine/core/Scene.h"

namespace content {

void LoadingSceneRecipe::Build(engine::Scene& scene) {
    auto& screen = scene.CreateObject("Loading Screen");
    screen.CreateChild("Loading Bar");
    GameMusic::Add(scene);  // the first scene: its player lasts the whole run
}

}  // namespace content
