/*
 * Lets keys and a gamepad work a menu screen by moving a focus through its controls and drawing a
 * marker on the focused one. Each frame OnFrame first drops a focus that no longer accepts input,
 * then gives way to driving, to a screen on top and to typing, in that order. Only after that does
 * it read the buttons and call Move, Press or onBack. Focus is the one place that changes the
 * focused control, so the enter and exit calls and the marker stay in step.
 */
#include "game/menu/MenuNavigator.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiSystem.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace game {
namespace {

using engine::Input;
using engine::Key;
using engine::PadButton;

constexpr engine::Color kMarkerColor{1.0f, 0.80f, 0.22f, 1.0f};
constexpr float kMarkerHeight = 8.0f;  // (canvas units)

bool Went(Key a, Key b, PadButton pad) { return Input::GetKeyDown(a) || Input::GetKeyDown(b) || Input::GetPadButtonDown(pad); }

}  // namespace

// A time scale of 0 does not count as driving, so a menu opened over a paused race can be steered.
bool MenuNavigator::DrivingNow() {
    const vehicle::VehicleController* car = vehicle::VehicleSpawner::PlayerVehicle();
    return car && car->canControl && car->IsActiveAndEnabled() && engine::Time::Scale() > 0.0f;
}

// The list is gathered afresh in hierarchy order, which is the order Move steps through. Inactive
// objects are skipped, so closed panels add nothing.
std::vector<engine::Selectable*> MenuNavigator::Controls() const {
    std::vector<engine::Selectable*> controls;
    for (engine::SceneObject* object : Object().Hierarchy(engine::Inactive::Skip))
        for (engine::Selectable* control : object->FindComponents<engine::Selectable>())
            // A gauge drawn as a slider is no control.
            if (control->AcceptsInput() && !dynamic_cast<engine::Slider*>(control)) controls.push_back(control);
    return controls;
}

bool MenuNavigator::TypingNow() const {
    // Only the pointer router gives a text box the focus, so it knows the one there is without a search.
    const engine::UiSystem* ui = Object().OwnerScene().OwnerRuntime().FindSystem<engine::UiSystem>();
    const engine::InputField* field = ui ? ui->Router().Focused() : nullptr;
    if (!field || !field->IsFocused() || !field->Object().ActiveInHierarchy()) return false;
    // Typing in a text box of another screen does not hold this navigator back.
    return &field->Object() == &Object() || Object().IsAncestorOf(field->Object());
}

namespace {

// The sort order of the canvas the navigator's screen is drawn on.
int SortOrderOf(const engine::SceneObject& object) {
    for (const engine::SceneObject* at = &object; at; at = at->Parent())
        if (const auto* canvas = at->FindComponent<engine::Canvas>()) return canvas->sortOrder;
    return 0;
}

}  // namespace

// Covered means that another enabled navigator, sitting on a scene root, has a strictly higher
// sort order and at least one usable control. Equal orders do not cover each other, and a screen
// with nothing to focus does not block the one below.
bool MenuNavigator::CoveredNow() const {
    const int own = SortOrderOf(Object());
    engine::Runtime& runtime = Object().OwnerScene().OwnerRuntime();
    for (const engine::Scene* scene : {&runtime.ActiveScene(), &runtime.PersistentScene()})
        for (std::size_t i = 0; i < scene->RootCount(); ++i) {
            const engine::SceneObject& root = scene->Root(i);
            const auto* other = root.FindComponent<MenuNavigator>();
            if (other && other != this && other->IsActiveAndEnabled() && SortOrderOf(root) > own &&
                !other->Controls().empty())
                return true;
        }
    return false;
}

void MenuNavigator::Focus(engine::Selectable* control) {
    // The old control is told the pointer left before the new one is entered, so two are not
    // highlighted at once. Focusing the same control again skips the exit.
    if (engine::Selectable* old = focused.Get(); old && old != control) old->PointerExit();
    focused = engine::Handle<engine::Selectable>(control);
    if (control) control->PointerEnter();
    PlaceMarker();
}

void MenuNavigator::OnFrame() {
    // A control that went away (its panel closed) loses the focus.
    if (engine::Selectable* current = focused.Get(); current && !current->AcceptsInput()) Focus(nullptr);
    if (DrivingNow()) return;
    if (CoveredNow()) {
        Focus(nullptr);
        return;
    }
    if (TypingNow()) {
        // Arrows, Return and Backspace belong to the text box while it is being typed in, so no
        // menu key is read.
        PlaceMarker();
        return;
    }
    if (Went(Key::Right, Key::Down, PadButton::DPadRight) || Input::GetPadButtonDown(PadButton::DPadDown))
        Move(1);
    else if (Went(Key::Left, Key::Up, PadButton::DPadLeft) || Input::GetPadButtonDown(PadButton::DPadUp))
        Move(-1);
    else if (Went(Key::Return, Key::KeypadEnter, PadButton::A))
        Press();
    else if (Went(Key::Escape, Key::Backspace, PadButton::B))
        onBack.Raise();
    // Press or onBack may have closed the panel or destroyed the control, so the marker is placed
    // again from the handle's current state.
    PlaceMarker();
}

void MenuNavigator::OnDisable() { Focus(nullptr); }

void MenuNavigator::Move(int step) {
    const std::vector<engine::Selectable*> controls = Controls();
    if (controls.empty()) return;
    const auto at = std::find(controls.begin(), controls.end(), focused.Get());
    const auto count = static_cast<int>(controls.size());
    int next = 0;
    if (at == controls.end())
        next = step > 0 ? 0 : count - 1;
    else
        next = (static_cast<int>(at - controls.begin()) + step + count) % count;
    Focus(controls[static_cast<std::size_t>(next)]);
}

void MenuNavigator::Press() {
    engine::Selectable* control = focused.Get();
    if (!control) {
        Move(1);  // the first press shows where the focus is
        return;
    }
    control->PointerClick();
}

void MenuNavigator::PlaceMarker() {
    engine::Selectable* control = focused.Get();
    engine::SceneObject* bar = marker.Get();
    if (!control) {
        if (bar) bar->SetActive(false);
        return;
    }
    // The marker is a child of the focused control and can be destroyed with it; the handle is
    // then empty and a new bar is made.
    if (!bar) {
        bar = &Object().CreateChild("Focus Marker");
        auto& layout = bar->AddComponent<engine::RectLayout>();
        layout.anchorMin = {0.0f, 0.0f};
        layout.anchorMax = {1.0f, 0.0f};
        layout.pivot = {0.5f, 1.0f};
        layout.anchoredPosition = {0.0f, -4.0f};
        layout.sizeDelta = {0.0f, kMarkerHeight};
        auto& image = bar->AddComponent<engine::Image>();
        image.color = kMarkerColor;
        image.shape = engine::ImageShape::RoundedRectangle;
        image.cornerRadius = kMarkerHeight * 0.5f;
        // The bar must not catch pointer hits meant for the controls around it.
        image.raycastTarget = false;
        marker = engine::Handle<engine::SceneObject>(bar);
    }
    // The local layout is kept rather than the world pose, so the bar takes the width of its new
    // control.
    if (bar->Parent() != &control->Object()) bar->SetParent(&control->Object(), /*keepWorldPose=*/false);
    bar->SetActive(true);
}

}  // namespace game
