#pragma once
// The first scene the game starts with: the loading screen.

#include "engine/core/SceneLoading.h"

namespace content {

class LoadingSceneRecipe : public engine::SceneRecipe {
public:
    void Build(engine::Scene& scene) override;
};

}  // namespace content
