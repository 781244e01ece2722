#include "game/hud/ShowInfoOnMouseEnter.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectLayout.h"

namespace game {
namespace {

/// Puts a widget's pivot on a screen pixel; an object without a layout gets that pixel as its position.
void PlaceAtPixel(engine::SceneObject& object, engine::Vec2 pixel) {
    auto* layout = object.FindComponent<engine::RectLayout>();
    const engine::Canvas* canvas = object.FindComponentInAncestors<engine::Canvas>();
    if (!layout || !canvas) {
        object.SetPosition(engine::Vec3(pixel, 0.0f));
        return;
    }
    const engine::Vec2 screen = engine::Input::ScreenSize();
    const engine::UiRect rect = layout->PixelRect(screen);
    const engine::Vec2 pivotPixel = rect.min + rect.Size() * layout->pivot;
    layout->anchoredPosition += (pixel - pivotPixel) / canvas->ScaleFor(screen);
}

}  // namespace

void ShowInfoOnMouseEnter::OnFirstFrame() {
    if (engine::SceneObject* panel = info.Get()) panel->SetActive(false);
}

void ShowInfoOnMouseEnter::OnPointerEnter(const engine::PointerEventData&) {
    if (engine::SceneObject* panel = info.Get()) panel->SetActive(true);
}

void ShowInfoOnMouseEnter::OnPointerExit(const engine::PointerEventData&) {
    if (engine::SceneObject* panel = info.Get()) panel->SetActive(false);
}

void ShowInfoOnMouseEnter::OnFrame() {
    engine::SceneObject* panel = info.Get();
    if (!panel || !panel->ActiveInHierarchy()) return;

    float minX = Object().Position().x;
    float maxX = minX;
    if (const auto* layout = Object().FindComponent<engine::RectLayout>()) {
        const engine::UiRect corners = layout->PixelRect(engine::Input::ScreenSize());
        minX = std::min(corners.min.x, corners.max.x);
        maxX = std::max(corners.min.x, corners.max.x);
    }
    // Measured against the screen's height, as the tips were first laid out for a landscape phone: on a
    // 1920 x 1080 screen elements starting right of x = 1080 put their tip on the pointer's left.
    const engine::Vec2 pointer = engine::Input::PointerPosition();
    const bool toTheLeft = maxX < 0.0f || minX > engine::Input::ScreenSize().y;
    const float x = toTheLeft ? pointer.x - offsetX : pointer.x + offsetX;
    PlaceAtPixel(*panel, {x, pointer.y + offsetY});
}

}  // namespace game
