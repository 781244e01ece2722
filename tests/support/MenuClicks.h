#pragma once
// The menu as a player's mouse drives it, for the menu tests: a widget found by its path below a root object of the
// scene, and a click on the middle of it where the UI lays it out on screen.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/ui/UiFrame.h"

namespace testing_support {

/// The object at `path` ("Car Select/Next") below the root object `root` of the active scene; nullptr when a step
/// of the path is missing.
inline engine::SceneObject* FindByPath(engine::Runtime& runtime, const std::string& path,
                                       const char* root = "Menu Screen") {
    engine::SceneObject* object = runtime.ActiveScene().FindRoot(root);
    std::size_t from = 0;
    while (object && from <= path.size()) {
        const std::size_t slash = path.find('/', from);
        object = object->FindChild(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return object;
}

/// A press and release of the mouse on the middle of `object` as laid out on screen, `frame` stepping one frame
/// after each; a test failure naming `what` when the object is missing or not on screen.
inline void ClickMiddle(engine::Runtime& runtime, engine::SceneObject* object, const std::string& what,
                        const std::function<void()>& frame) {
    ASSERT_NE(object, nullptr) << what;
    const engine::UiFrame layout = engine::UiFrame::Build(runtime, engine::Input::ScreenSize());
    const engine::UiElement* element = layout.Find(object);
    ASSERT_NE(element, nullptr) << what << " is not on screen";
    const engine::Vec2 middle = element->PixelRect().Center();
    engine::InputSimulator::PointerMove(middle);
    engine::InputSimulator::PointerDown(middle);
    frame();
    engine::InputSimulator::PointerUp(middle);
    frame();
}

}  // namespace testing_support
