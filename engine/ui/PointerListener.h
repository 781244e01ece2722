#pragma once
// Pointer notifications for components on UI objects. A component implements PointerListener next to
// Component and overrides the callbacks it wants:
//     class PressHandler : public engine::Component, public engine::PointerListener { ... };
//
// Routing (UiSystem, once per frame):
// - The widget under the pointer is the topmost one that takes the pointer (an image or label with
//   raycastTarget, a control, or a listener): the canvas with the highest sortOrder first, then within a
//   canvas the object drawn last (later in the hierarchy, children after their parent).
// - Enter and exit: the pointer is over that widget and every ancestor up to the canvas. Each object that
//   joins that chain hears OnPointerEnter (outermost first), each one that leaves it hears OnPointerExit
//   (innermost first); moving from a button onto its own caption leaves the button entered.
// - Down, up and click go to the receiver: the widget hit or, when it has no listener or control, the nearest
//   ancestor that has one; every listener and control on that object hears it, nothing further up. Up goes
//   to the object that heard the down, wherever the pointer is then; click follows only when the receiver
//   under the pointer at release is that same object. Controls that take no input still receive (so a press
//   on a disabled button does not fall through to the panel behind it) but do nothing with it.
// - A touch works as the pointer: a finger going down enters, lifting it releases, then exits.

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine {

class SceneObject;

struct PointerEventData {
    Vec2 position{0.0f};       ///< pixels, bottom left origin
    Vec2 pressPosition{0.0f};  ///< where the current press went down
    PointerButton button = PointerButton::Primary;
    bool touch = false;                  ///< the pointer is a finger
    Handle<SceneObject> hit;             ///< the topmost widget under the pointer, maybe a child of the receiver
};

class PointerListener {
public:
    virtual ~PointerListener() = default;
    virtual void OnPointerEnter(const PointerEventData&) {}
    virtual void OnPointerExit(const PointerEventData&) {}
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
};

}  // namespace engine
