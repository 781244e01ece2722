// The small behaviours scenes attach to UI elements: hover tips, press events and keys that click buttons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/UiSystem.h"
#include "game/hud/PressHandler.h"
#include "game/hud/ShowInfoOnMouseEnter.h"
#include "game/hud/UIKeyEnter.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::InputSimulator;
using engine::Vec2;

/// A 1920 x 1080 screen (canvas units are pixels) with the input and UI systems running.
class UiBehavioursTest : public testing_support::RuntimeFixture {
protected:
    UiBehavioursTest() {
        engine::Input::SetScreenSize({1920.0f, 1080.0f});
        canvas = &Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }

    /// An image laid out from the canvas' bottom left: position and size in pixels.
    engine::SceneObject& Element(const std::string& name, Vec2 position, Vec2 size) {
        engine::SceneObject& object = canvas->CreateChild(name);
        // Anchor and pivot are both zero, so the position is the element's bottom left corner:
        // {400, 400} with size {200, 100} covers x from 400 to 600 and y from 400 to 500.
        object.AddComponent<engine::RectLayout>().Place({0.0f, 0.0f}, position, size, {0.0f, 0.0f});
        object.AddComponent<engine::Image>();
        return object;
    }
    void Frame() { runtime.Step(kFrame); }

    // Declared before the UI system, so it is constructed first and destroyed last.
    engine::InputSystem input{runtime, engine::InputMap::Defaults()};
    engine::UiSystem ui{runtime};
    engine::SceneObject* canvas = nullptr;
};

// The tip's centre lands 135 pixels beside the pointer and 50 below it: a pointer at 250, 550 puts
// it at 385, 500. The side depends on the element's left edge and not on the pointer, as the two
// middle rows show: both point at x = 1100, yet edges at 1079 and 1081 give 1235 and 965.
TEST_F(UiBehavioursTest, AHoverTipFollowsThePointerOnTheSideAwayFromTheScreensFarSide) {
    const struct {
        const char* what;
        Vec2 elementAt;
        Vec2 pointer;
        Vec2 tipAt;  ///< where the tip's pivot lands, in pixels
    } cases[] = {
        {"an element on the left: tip on the pointer's right", {200.0f, 500.0f}, {250.0f, 550.0f}, {385.0f, 500.0f}},
        {"left edge just inside x = 1080 still counts as left", {1079.0f, 500.0f}, {1100.0f, 550.0f}, {1235.0f, 500.0f}},
        {"beyond x = 1080 (the screen's height): tip on the left", {1081.0f, 500.0f}, {1100.0f, 550.0f}, {965.0f, 500.0f}},
        {"far right", {1600.0f, 300.0f}, {1650.0f, 350.0f}, {1515.0f, 300.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SceneObject& element = Element("Element", c.elementAt, {200.0f, 100.0f});
        auto& hover = element.AddComponent<game::ShowInfoOnMouseEnter>();
        engine::SceneObject& tip = canvas->CreateChild("Tip");
        auto& tipLayout = tip.AddComponent<engine::RectLayout>();
        tipLayout.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {300.0f, 80.0f});
        hover.info = &tip;
        // Parks the pointer near the corner, outside each element of the table, so that no hover
        // is under way when the tip first runs.
        InputSimulator::PointerMove({5.0f, 5.0f});
        Frame();
        EXPECT_FALSE(tip.ActiveSelf());  // hidden before the first frame

        InputSimulator::PointerMove(c.pointer);
        Frame();  // routed at the end of this frame: shown
        EXPECT_TRUE(tip.ActiveSelf());
        Frame();  // placed in the next
        const engine::UiRect rect = tipLayout.PixelRect({1920.0f, 1080.0f});
        EXPECT_NEAR(rect.Center().x, c.tipAt.x, 1e-3f);
        EXPECT_NEAR(rect.Center().y, c.tipAt.y, 1e-3f);

        InputSimulator::PointerMove({5.0f, 5.0f});
        Frame();
        EXPECT_FALSE(tip.ActiveSelf());
        // Removed before the next row adds its own pair; the elements at 1079 and 1081 would
        // otherwise lie almost exactly on top of each other.
        runtime.DestroyNow(element);
        runtime.DestroyNow(tip);
    }
}

// The press belongs to the pointer going down and the click to its release, so the journal holds
// only the press for as long as the pointer is held.
TEST_F(UiBehavioursTest, APressIsReportedOnceAtPointerDownBeforeTheButtonsClick) {
    engine::SceneObject& object = Element("Button", {400.0f, 400.0f}, {200.0f, 100.0f});
    auto& button = object.AddComponent<engine::Button>();
    auto& press = object.AddComponent<game::PressHandler>();
    std::vector<std::string> journal;
    press.OnPress.Add([&] { journal.push_back("press"); });
    button.onClick.Add([&] { journal.push_back("click"); });
    Frame();

    InputSimulator::PointerMove({500.0f, 450.0f});
    // The point 500, 450 is the centre of the button, and the release below uses it again so that
    // the click counts.
    InputSimulator::PointerDown({500.0f, 450.0f});
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"press"}));
    Frame();
    Frame();  // held: no more presses
    InputSimulator::PointerUp({500.0f, 450.0f});
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"press", "click"}));
}

// The component listens to a named input button, not to one key: under the default map Return and
// KeypadEnter both trigger Submit, and Space does not. It raises the click even while the button
// is not interactable; disabling the component is what stops it.
TEST_F(UiBehavioursTest, ANamedInputButtonClicksTheButtonEvenWhenItIsNotInteractable) {
    engine::SceneObject& object = Element("Button", {400.0f, 400.0f}, {200.0f, 100.0f});
    auto& button = object.AddComponent<engine::Button>();
    auto& key = object.AddComponent<game::UIKeyEnter>();
    key.inputName = "Submit";
    int clicks = 0;
    button.onClick.Add([&] { ++clicks; });
    Frame();
    // Each tap gets a frame of its own, so the click count can be compared as soon as the call
    // returns.
    const auto tap = [&](engine::Key k) {
        InputSimulator::KeyTap(k);
        Frame();
    };

    tap(engine::Key::Return);
    EXPECT_EQ(clicks, 1);
    tap(engine::Key::KeypadEnter);  // every key of the named button
    EXPECT_EQ(clicks, 2);
    // Held over two frames and then released, the key adds a single click, taking the count from 2
    // to 3.
    InputSimulator::KeyDown(engine::Key::Return);
    Frame();
    Frame();  // held: one click per press
    InputSimulator::KeyUp(engine::Key::Return);
    Frame();
    EXPECT_EQ(clicks, 3);
    tap(engine::Key::Space);
    EXPECT_EQ(clicks, 3);

    button.interactable = false;
    tap(engine::Key::Return);
    EXPECT_EQ(clicks, 4);
    key.SetEnabled(false);
    tap(engine::Key::Return);
    EXPECT_EQ(clicks, 4);
}

}  // namespace
