/*
 * Turns one frame's pointer state into callbacks on scene objects, slider movement and text edits.
 * Route hit-tests the frame once, hands pending typing to the focused field, then runs hover,
 * press, drag and release in that order on the same hit. Press stores the receiver, slider and
 * field it finds as handles, and later frames work from those handles, which may resolve to null
 * by then.
 */
#include "engine/ui/PointerRouter.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFrame.h"

namespace engine {
namespace {

enum class Kind { Enter, Exit, Down, Up, Click };

/// The components of an object that hear pointer notifications, taken before any of them runs, since a
/// handler may add or destroy components.
struct Receivers {
    // PointerListener does not derive from Component, so the handle keeps the component and
    // Deliver casts it back to the listener.
    std::vector<Handle<Component>> listeners;
    std::vector<Handle<Selectable>> controls;
    bool Empty() const { return listeners.empty() && controls.empty(); }
};

Receivers ReceiversOf(const SceneObject& object) {
    Receivers found;
    for (Component* component : object.FindComponents<Component>()) {
        // A disabled control does not count as a receiver, so the press goes on to an ancestor.
        // One that is merely not interactable still counts.
        if (!component->IsActiveAndEnabled()) continue;
        // The two tests are independent: a component that is both a listener and a control lands
        // in both lists and is notified through each, as a listener first.
        if (dynamic_cast<PointerListener*>(component)) found.listeners.emplace_back(component);
        if (auto* control = dynamic_cast<Selectable*>(component)) found.controls.emplace_back(control);
    }
    return found;
}

void Deliver(const Receivers& receivers, Kind kind, const PointerEventData& data) {
    for (const Handle<Component>& handle : receivers.listeners) {
        // The handle is resolved just before its call, because a callback earlier in the loop may
        // have destroyed this component.
        auto* listener = dynamic_cast<PointerListener*>(handle.Get());
        if (!listener) continue;
        switch (kind) {
            case Kind::Enter: listener->OnPointerEnter(data); break;
            case Kind::Exit: listener->OnPointerExit(data); break;
            case Kind::Down: listener->OnPointerDown(data); break;
            case Kind::Up: listener->OnPointerUp(data); break;
            case Kind::Click: listener->OnPointerClick(data); break;
        }
    }
    for (const Handle<Selectable>& handle : receivers.controls) {
        Selectable* control = handle.Get();
        if (!control) continue;
        switch (kind) {
            case Kind::Enter: control->PointerEnter(); break;
            case Kind::Exit: control->PointerExit(); break;
            case Kind::Down: control->PointerDown(); break;
            case Kind::Up: control->PointerUp(); break;
            case Kind::Click: control->PointerClick(); break;
        }
    }
}

/// The object of the canvas a widget is drawn on: routing never climbs above it.
bool IsRootCanvasObject(const SceneObject& object) {
    // A canvas nested below another one is not a root, so routing climbs through it.
    return object.FindComponent<Canvas>() && (!object.Parent() || !object.Parent()->FindComponentInAncestors<Canvas>());
}

/// The hit object or its nearest ancestor with a listener or control, up to the canvas.
SceneObject* ReceiverFor(SceneObject* hit) {
    for (SceneObject* object = hit; object; object = object->Parent()) {
        // Tested before the canvas check, so a listener or control on the canvas object itself can
        // still receive.
        if (!ReceiversOf(*object).Empty()) return object;
        if (IsRootCanvasObject(*object)) break;
    }
    return nullptr;
}

// Collects the hit object and its ancestors up to the root canvas, then reverses them so the
// canvas comes first. A null hit gives an empty chain, which makes HoverTo exit everything.
std::vector<Handle<SceneObject>> ChainTo(SceneObject* hit) {
    std::vector<Handle<SceneObject>> chain;
    for (SceneObject* object = hit; object; object = object->Parent()) {
        chain.emplace_back(object);
        if (IsRootCanvasObject(*object)) break;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

bool InChain(const std::vector<Handle<SceneObject>>& chain, const Handle<SceneObject>& object) {
    return std::find(chain.begin(), chain.end(), object) != chain.end();
}

}  // namespace

void PointerRouter::Reset() {
    hoverChain.clear();
    pressed.Reset();
    dragging.Reset();
    focused.Reset();
}

void PointerRouter::Route(const UiFrame& frame, bool pointerBlocked) {
    const Vec2 pointer = Input::PointerPosition();
    const bool down = Input::GetPointerButtonDown(PointerButton::Primary);
    const bool up = Input::GetPointerButtonUp(PointerButton::Primary);
    // A lifted finger is no longer present but its press and release still happened where it was.
    const bool located = Input::PointerPresent() || down || up;
    // A blocked pointer counts as hitting nothing: hovered objects are exited, and a press clears
    // the focus.
    const UiElement* element = located && !pointerBlocked ? frame.HitTest(pointer) : nullptr;
    SceneObject* hit = element ? element->object : nullptr;

    PointerEventData data;
    data.position = pointer;
    // Holds the earlier press until Press overwrites it, so a release several frames later still
    // reports where it began.
    data.pressPosition = pressPosition;
    data.touch = Input::PointerIsTouch();
    data.hit = Handle<SceneObject>(hit);

    // Typing since the last frame belongs to the field that had the focus before this frame's press.
    if (InputField* field = focused.Get(); field && !field->AcceptsInput()) SetFocus(nullptr);
    EditFocused();

    // Order within one frame: a finger that went down and up between two frames still enters, presses,
    // releases (and clicks) and leaves, in that order.
    HoverTo(hit, data);
    if (down) Press(hit, data);
    // The second test covers a press already released within this frame: a quick tap on a slider
    // still sets its value, as Release drops the drag only afterwards.
    if (Input::GetPointerButton(PointerButton::Primary) || down) Drag(frame, pointer);
    if (up) Release(hit, data);
    if (!Input::PointerPresent()) HoverTo(nullptr, data);
}

void PointerRouter::HoverTo(SceneObject* hit, const PointerEventData& data) {
    const std::vector<Handle<SceneObject>> next = ChainTo(hit);
    const std::vector<Handle<SceneObject>> previous = hoverChain;
    // Stored before any callback runs, so a handler asking Hovered() gets the new widget. The
    // loops below use local copies, so they stay valid if a handler changes hoverChain.
    hoverChain = next;
    // Going from a caption to its button turns canvas, button, caption into canvas, button: only
    // the caption hears an exit, and nothing hears an enter.
    for (auto it = previous.rbegin(); it != previous.rend(); ++it)
        if (SceneObject* object = it->Get(); object && !InChain(next, *it)) Deliver(ReceiversOf(*object), Kind::Exit, data);
    for (const Handle<SceneObject>& handle : next)
        if (SceneObject* object = handle.Get(); object && !InChain(previous, handle))
            Deliver(ReceiversOf(*object), Kind::Enter, data);
}

void PointerRouter::Press(SceneObject* hit, PointerEventData& data) {
    pressPosition = data.position;
    data.pressPosition = pressPosition;
    SceneObject* receiver = ReceiverFor(hit);
    pressed = Handle<SceneObject>(receiver);
    dragging.Reset();
    InputField* field = nullptr;
    if (receiver) {
        // Drag runs later in the same Route call, so the slider jumps to the pointer on the press
        // itself.
        if (Slider* slider = receiver->FindComponent<Slider>(); slider && slider->AcceptsInput()) dragging = Handle<Slider>(slider);
        if (InputField* candidate = receiver->FindComponent<InputField>(); candidate && candidate->AcceptsInput()) field = candidate;
    }
    // Runs ahead of the Down callbacks, so the old field's onEndEdit is raised before the pressed
    // object hears anything.
    SetFocus(field);  // a press anywhere else ends the typing
    if (receiver) Deliver(ReceiversOf(*receiver), Kind::Down, data);
}

void PointerRouter::Drag(const UiFrame& frame, Vec2 pointer) {
    Slider* slider = dragging.Get();
    if (!slider) return;
    if (!slider->AcceptsInput()) {
        dragging.Reset();
        return;
    }
    const UiElement* element = frame.Find(&slider->Object());
    // A slider missing from this frame's elements keeps its drag, which goes on once it is laid
    // out again.
    if (!element) return;
    const UiRect rect = element->rect;
    const float width = rect.Size().x;
    if (width <= 0.0f) return;
    // With a scale of 2, a pointer at x = 500 pixels is at 250 canvas units; on a slider spanning
    // 100 to 300 that gives (250 - 100) / 200 = 0.75. Clamping lets the pointer run past either
    // end while dragging.
    slider->SetNormalizedValue(std::clamp((element->ToCanvas(pointer).x - rect.min.x) / width, 0.0f, 1.0f));
}

void PointerRouter::Release(SceneObject* hit, PointerEventData& data) {
    dragging.Reset();
    SceneObject* receiver = pressed.Get();
    // Cleared before the callbacks, so Pressed() is already null inside them.
    pressed.Reset();
    if (!receiver) return;
    Deliver(ReceiversOf(*receiver), Kind::Up, data);
    // Compares receivers, not hits: pressing a button's caption and releasing over its bare edge
    // still clicks.
    if (ReceiverFor(hit) == receiver) Deliver(ReceiversOf(*receiver), Kind::Click, data);
}

void PointerRouter::SetFocus(InputField* field) {
    InputField* current = focused.Get();
    // Pressing the field that already has the focus neither ends nor restarts its edit.
    if (current == field) return;
    // Switched before Unfocus raises onEndEdit, so handlers that ask Focused() see the new field.
    focused = Handle<InputField>(field);
    if (current) current->Unfocus();
    if (field) field->Focus();
}

void PointerRouter::EditFocused() {
    InputField* field = focused.Get();
    if (!field) return;
    // Text is applied before the keys are checked, so characters typed in the same frame as Enter
    // are part of what onEndEdit reports. Escape ends the edit the same way and keeps the text.
    field->Edit(Input::TextEdits());
    if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) || Input::GetKeyDown(Key::Escape)) {
        focused.Reset();
        field->Unfocus();
    }
}

}  // namespace engine
