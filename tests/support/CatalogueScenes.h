#pragma once
// The game's scene catalogue registered for one test and cleared after it: the registry of scene recipes is the
// process's, so a test that loads the game's own scenes puts them there itself.

#include "content/SceneCatalog.h"
#include "engine/core/SceneLoading.h"

namespace testing_support {

class CatalogueScenes {
public:
    CatalogueScenes() {
        engine::SceneRegistry::Clear();
        content::RegisterScenes();
    }
    ~CatalogueScenes() { engine::SceneRegistry::Clear(); }
    CatalogueScenes(const CatalogueScenes&) = delete;
    CatalogueScenes& operator=(const CatalogueScenes&) = delete;
};

}  // namespace testing_support
