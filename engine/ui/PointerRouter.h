#pragma once
// Turns the pointer's state from Input into enter, exit, down, up and click notifications on the widgets of
// a UiFrame (the rules are in PointerListener.h), drags sliders, and gives the focus to input fields and
// types into them. UiSystem runs it once per frame; it keeps only handles between frames.

#include <vector>

#include "engine/core/Handle.h"
#include "engine/ui/PointerListener.h"

namespace engine {

class InputField;
class SceneObject;
class Slider;
class UiFrame;

class PointerRouter {
public:
    /// Routes this frame's pointer. With `pointerBlocked` (a debug window is under it) no widget is hit.
    void Route(const UiFrame& frame, bool pointerBlocked = false);
    /// Forgets the hover, the press and the focus without notifying anyone.
    void Reset();

    /// The topmost widget under the pointer, as of the last Route.
    SceneObject* Hovered() const { return hoverChain.empty() ? nullptr : hoverChain.back().Get(); }
    /// The object that received the current press, until release.
    SceneObject* Pressed() const { return pressed.Get(); }
    InputField* Focused() const { return focused.Get(); }

private:
    void HoverTo(SceneObject* hit, const PointerEventData& data);
    void Press(SceneObject* hit, PointerEventData& data);
    void Release(SceneObject* hit, PointerEventData& data);
    void Drag(const UiFrame& frame, Vec2 pointer);
    void EditFocused();
    void SetFocus(InputField* field);

    std::vector<Handle<SceneObject>> hoverChain;  // canvas first, the widget hit last
    Handle<SceneObject> pressed;
    Handle<Slider> dragging;
    Handle<InputField> focused;
    Vec2 pressPosition{0.0f};
};

}  // namespace engine
