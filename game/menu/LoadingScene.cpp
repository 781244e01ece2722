#include "game/menu/LoadingScene.h"

#include "engine/core/Runtime.h"

namespace game {

namespace {
constexpr int kMainMenu = 1;
}

void LoadingScene::OnFirstFrame() { async = engine::Runtime::Current().LoadSceneInBackground(kMainMenu); }

void LoadingScene::OnFrame() {
    // Once the load is done the bar keeps the last value it showed.
    if (!async || async->IsDone()) return;
    if (engine::Slider* bar = loadingBar.Get()) bar->SetValue(async->Progress());
}

}  // namespace game
