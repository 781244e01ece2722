#pragma once
// The first scene the game starts with: the loading screen, whose bar follows the main menu's background load.

#include "engine/core/SceneLoading.h"

namespace content {

class LoadingSceneRecipe : public engine::SceneRecipe {
public:
    void Build(engine::Scene& scene) override;
};

}  // namespace content
