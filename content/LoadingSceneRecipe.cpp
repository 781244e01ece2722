#include "content/LoadingSceneRecipe.h"

#include "content/options/GameMusic.h"
#include "content/ui/WidgetBlocks.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "game/menu/LoadingScene.h"

namespace content {

void LoadingSceneRecipe::Build(engine::Scene& scene) {
    using namespace content::ui;
    auto& screen = scene.CreateObject("Loading Screen");
    screen.AddComponent<engine::Canvas>().referenceResolution = {1920.0f, 1080.0f};
    // Dark like the garage's studio; the garage replaces it in the frame it is built, with no blank frame between.
    Fill(Stretched(screen, "Background"), {0.02f, 0.025f, 0.04f, 1.0f}, engine::ImageShape::Rectangle);
    Caption(screen, "Title", kCenter, {0.0f, 120.0f}, {1200.0f, 140.0f}, "COUNTERSTEER", 120.0f, kText);
    Caption(screen, "Text", kCenter, {0.0f, 10.0f}, {800.0f, 50.0f}, "LOADING THE GARAGE", 36.0f, kCaption);
    engine::SceneObject& barObject = Centered(screen, "Loading Bar", kCenter, {0.0f, -80.0f}, {900.0f, 34.0f});
    auto& bar = barObject.AddComponent<engine::Slider>();
    bar.interactable = false;
    bar.colors.disabled = kAccent;
    auto& loading = screen.AddComponent<game::LoadingScene>();
    loading.loadingBar = &bar;
    GameMusic::Add(scene);  // the first scene: its player lasts the whole run
}

}  // namespace content
