/*
 * Flattens the canvases of the active and persistent scenes into one list in drawing order and
 * answers lookups on it. Build gathers and sorts the root canvases, then AddTree appends the
 * objects of each. HitTest reads the same list backwards, so the order of insertion alone keeps
 * what is drawn on top and what is hit in agreement.
 */
#include "engine/ui/UiFrame.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerListener.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"

namespace engine {
namespace {

// One enabled taker is enough. A Selectable that is not interactable also counts, so it still
// covers the widgets behind it. Inactive objects never get here, as AddTree returns before them.
bool TakesPointer(const SceneObject& object) {
    for (const Image* image : object.FindComponents<Image>())
        if (image->Enabled() && image->raycastTarget) return true;
    for (const TextLabel* label : object.FindComponents<TextLabel>())
        if (label->Enabled() && label->raycastTarget) return true;
    for (const Selectable* control : object.FindComponents<Selectable>())
        if (control->Enabled()) return true;
    for (const Component* component : object.FindComponents<Component>())
        if (dynamic_cast<const PointerListener*>(component) && component->Enabled()) return true;
    return false;
}

// Build starts only from root canvases: nested ones are reached through their root's tree and
// would otherwise be added twice.
bool IsRootCanvas(const Canvas& canvas) {
    const SceneObject* parent = canvas.Object().Parent();
    return !parent || !parent->FindComponentInAncestors<Canvas>();
}

}  // namespace

UiFrame UiFrame::Build(Runtime& runtime, Vec2 screenPixels) {
    UiFrame frame;
    frame.screen = screenPixels;
    std::vector<Canvas*> canvases;
    for (Scene* scene : {&runtime.ActiveScene(), &runtime.PersistentScene()})
        for (SceneObject* object : scene->Objects(Inactive::Skip))
            for (Canvas* canvas : object->FindComponents<Canvas>())
                if (canvas->Enabled() && IsRootCanvas(*canvas)) canvases.push_back(canvas);
    // Equal sort orders keep scene order: the later canvas draws on top.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (Canvas* canvas : canvases)
        frame.AddTree(canvas->Object(), *canvas, canvas->ScaleFor(screenPixels), /*isRoot=*/true);
    return frame;
}

void UiFrame::AddTree(SceneObject& object, const Canvas& canvas, float scale, bool isRoot) {
    // Returning here drops the whole subtree, so children of an inactive object get no elements
    // either.
    if (!object.ActiveSelf()) return;
    // A disabled nested canvas hides its subtree too. An enabled one is drawn in hierarchy order
    // under its root, and its own sortOrder is not consulted. The root itself was checked in
    // Build.
    if (!isRoot)
        if (const Canvas* nested = object.FindComponent<Canvas>(); nested && !nested->Enabled()) return;
    const RectLayout* layout = object.FindComponent<RectLayout>();
    // Objects without a layout (below the canvas) have no rectangle to draw in; their children still do.
    if (isRoot || layout) {
        UiElement element;
        element.object = &object;
        element.canvas = &canvas;
        // The root fills the rectangle its canvas gives, whatever layout sits on the same object.
        element.rect = isRoot ? canvas.RectFor(screen) : layout->CanvasRect(screen);
        element.scale = scale;
        element.takesPointer = TakesPointer(object);
        elements.push_back(element);
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) AddTree(object.Child(i), canvas, scale, false);
}

// Each element is tested against its own rectangle only, so a child reaching outside its parent
// can still be hit there. The result points into the element list and is valid only as long as
// this frame.
const UiElement* UiFrame::HitTest(Vec2 pixels) const {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (it->takesPointer && it->PixelRect().Contains(pixels)) return &*it;
    return nullptr;
}

// Returns nullptr for an object that got no element, such as one that is inactive or has no
// layout; callers have to expect that.
const UiElement* UiFrame::Find(const SceneObject* object) const {
    for (const UiElement& element : elements)
        if (element.object == object) return &element;
    return nullptr;
}

}  // namespace engine
