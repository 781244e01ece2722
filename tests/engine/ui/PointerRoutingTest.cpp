#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerListener.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFrame.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Input;
using engine::InputSimulator;
using engine::Vec2;

/// Writes "<object>.<notification>" for every pointer notification its object hears.
class PointerRecorder : public engine::Component, public engine::PointerListener {
public:
    explicit PointerRecorder(std::vector<std::string>& journal) : journal(journal) {}
    void OnPointerEnter(const engine::PointerEventData&) override { Note("enter"); }
    void OnPointerExit(const engine::PointerEventData&) override { Note("exit"); }
    void OnPointerDown(const engine::PointerEventData&) override { Note("down"); }
    void OnPointerUp(const engine::PointerEventData&) override { Note("up"); }
    void OnPointerClick(const engine::PointerEventData&) override { Note("click"); }

private:
    void Note(const char* what) { journal.push_back(Object().Name() + "." + what); }
    std::vector<std::string>& journal;
};

/// A headless runtime on a 1920 x 1080 screen, so canvas units are pixels, with input and UI systems added.
///
///   hud (canvas, sortOrder 0)
///     panel      image over the left half, with a recorder
///       button   (400..800, 400..600) button and image, with a recorder
///         caption  (500..700, 450..550) label
///       slider   (1000..1400, 100..140) in the right half, outside the panel
///     sibling    (700..900, 500..700) image drawn after the button, overlapping its top right
///   popup (canvas, sortOrder 5, created first)
///     cover      (350..450, 350..450) image over the button's bottom left corner
class PointerRoutingTest : public testing_support::RuntimeFixture {
protected:
    PointerRoutingTest() {
        Input::SetScreenSize({1920.0f, 1080.0f});

        auto& popupObject = Create("popup");
        popup = &popupObject.AddComponent<engine::Canvas>();
        popup->sortOrder = 5;
        cover = &Widget(popupObject, "cover", {350.0f, 350.0f}, {100.0f, 100.0f});
        cover->AddComponent<engine::Image>();

        auto& hudObject = Create("hud");
        hudObject.AddComponent<engine::Canvas>();
        panel = &hudObject.CreateChild("panel");
        auto& panelLayout = panel->AddComponent<engine::RectLayout>();
        panelLayout.anchorMin = {0.0f, 0.0f};
        panelLayout.anchorMax = {0.5f, 1.0f};
        panelLayout.sizeDelta = {0.0f, 0.0f};
        panel->AddComponent<engine::Image>();
        panel->AddComponent<PointerRecorder>(journal);

        buttonObject = &Widget(*panel, "button", {400.0f, 400.0f}, {400.0f, 200.0f});
        buttonObject->AddComponent<engine::Image>();
        button = &buttonObject->AddComponent<engine::Button>();
        button->onClick.Add([this] { ++clicks; });
        buttonObject->AddComponent<PointerRecorder>(journal);
        caption = &Widget(*buttonObject, "caption", {100.0f, 50.0f}, {200.0f, 100.0f});
        caption->AddComponent<engine::TextLabel>().text = "Go";

        sliderObject = &Widget(hudObject, "slider", {1000.0f, 100.0f}, {400.0f, 40.0f});
        slider = &sliderObject->AddComponent<engine::Slider>();
        slider->SetRange(0.0f, 10.0f);

        sibling = &Widget(hudObject, "sibling", {700.0f, 500.0f}, {200.0f, 200.0f});
        sibling->AddComponent<engine::Image>();
        runtime.Step(kFrame);
    }

    /// A child laid out from its parent's bottom left corner: position and size in canvas units.
    engine::SceneObject& Widget(engine::SceneObject& parent, const std::string& name, Vec2 position, Vec2 size) {
        auto& object = parent.CreateChild(name);
        object.AddComponent<engine::RectLayout>().Place({0.0f, 0.0f}, position, size, {0.0f, 0.0f});
        return object;
    }

    std::string Hovered() {
        engine::SceneObject* hovered = ui.Router().Hovered();
        return hovered ? hovered->Name() : "";
    }
    void MoveTo(Vec2 pixels) {
        InputSimulator::PointerMove(pixels);
        runtime.Step(kFrame);
    }
    void Press(Vec2 pixels) {
        InputSimulator::PointerDown(pixels);
        runtime.Step(kFrame);
    }
    void Release(Vec2 pixels) {
        InputSimulator::PointerUp(pixels);
        runtime.Step(kFrame);
    }

    testing_support::LogCapture log;
    engine::InputSystem input{runtime, engine::InputMap::Defaults()};
    engine::UiSystem ui{runtime};
    std::vector<std::string> journal;
    int clicks = 0;
    engine::Canvas* popup = nullptr;
    engine::SceneObject* cover = nullptr;
    engine::SceneObject* panel = nullptr;
    engine::SceneObject* buttonObject = nullptr;
    engine::Button* button = nullptr;
    engine::SceneObject* caption = nullptr;
    engine::SceneObject* sliderObject = nullptr;
    engine::Slider* slider = nullptr;
    engine::SceneObject* sibling = nullptr;
};

TEST_F(PointerRoutingTest, TheTopmostWidgetUnderThePointerIsHit) {
    struct Case {
        Vec2 pointer;
        const char* expected;
    };
    const Case cases[] = {
        {{600.0f, 500.0f}, "caption"},  // the caption is drawn over its button
        {{450.0f, 500.0f}, "button"},   // on the button beside its caption
        {{420.0f, 420.0f}, "cover"},    // the popup canvas sorts above, though it was created first
        {{750.0f, 580.0f}, "sibling"},  // a later sibling draws over the button
        {{200.0f, 900.0f}, "panel"},
        {{1200.0f, 120.0f}, "slider"},
        {{1500.0f, 900.0f}, ""},        // nothing takes the pointer on the right half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        MoveTo(c.pointer);
        EXPECT_EQ(Hovered(), c.expected);
    }

    // What does not take the pointer lets it through to what is below.
    cover->FindComponent<engine::Image>()->raycastTarget = false;
    MoveTo({420.0f, 420.0f});
    EXPECT_EQ(Hovered(), "button");
    sibling->SetActive(false);
    MoveTo({750.0f, 580.0f});
    EXPECT_EQ(Hovered(), "button");
    popup->SetEnabled(false);
    cover->FindComponent<engine::Image>()->raycastTarget = true;
    MoveTo({420.0f, 420.0f});
    EXPECT_EQ(Hovered(), "button");
}

TEST_F(PointerRoutingTest, EnterAndExitFollowTheChainOfObjectsUnderThePointer) {
    MoveTo({200.0f, 900.0f});  // onto the panel
    MoveTo({600.0f, 500.0f});  // onto the caption: the button is entered too
    MoveTo({450.0f, 500.0f});  // off the caption onto its button: nobody leaves
    MoveTo({200.0f, 900.0f});  // back to the panel
    MoveTo({1500.0f, 900.0f});  // onto nothing
    EXPECT_EQ(journal, (std::vector<std::string>{"panel.enter", "button.enter", "button.exit", "panel.exit"}));
    EXPECT_FALSE(button->IsHovered());

    journal.clear();
    MoveTo({600.0f, 500.0f});
    EXPECT_TRUE(button->IsHovered());
    EXPECT_EQ(button->CurrentColor(), button->colors.highlighted);
    InputSimulator::PointerLeave();  // out of the window
    runtime.Step(kFrame);
    EXPECT_EQ(journal, (std::vector<std::string>{"panel.enter", "button.enter", "button.exit", "panel.exit"}));

    // Hidden while hovered (a pause panel closed by its own button), it comes back unlit.
    MoveTo({450.0f, 520.0f});
    panel->SetActive(false);
    MoveTo({1500.0f, 900.0f});
    panel->SetActive(true);
    runtime.Step(kFrame);
    EXPECT_FALSE(button->IsHovered());
    EXPECT_EQ(button->CurrentColor(), button->colors.normal);
}

TEST_F(PointerRoutingTest, AClickNeedsThePressAndTheReleaseOnTheSameReceiver) {
    struct Case {
        const char* name;
        Vec2 down;
        std::vector<Vec2> moves;  // while held
        Vec2 up;
        int clicks;
        std::vector<std::string> heard;  // presses, releases and clicks only
    };
    const Vec2 onCaption{600.0f, 500.0f};
    const Vec2 onButton{450.0f, 520.0f};
    const Vec2 onPanel{200.0f, 900.0f};
    const Vec2 onNothing{1500.0f, 900.0f};
    const std::vector<std::string> clicked = {"button.down", "button.up", "button.click"};
    const std::vector<Case> cases = {
        // the caption has no listener: the press goes to its button
        {.name = "down and up on the caption", .down = onCaption, .moves = {}, .up = onCaption, .clicks = 1,
         .heard = clicked},
        {.name = "down on the caption, up on the button", .down = onCaption, .moves = {}, .up = onButton,
         .clicks = 1, .heard = clicked},
        // the release still reaches the pressed object, but nothing clicks
        {.name = "dragged off before release", .down = onButton, .moves = {onPanel}, .up = onPanel, .clicks = 0,
         .heard = {"button.down", "button.up"}},
        {.name = "dragged off and back", .down = onButton, .moves = {onPanel, onCaption}, .up = onCaption,
         .clicks = 1, .heard = clicked},
        {.name = "pressed on the panel, released on the button", .down = onPanel, .moves = {}, .up = onButton,
         .clicks = 0, .heard = {"panel.down", "panel.up"}},
        {.name = "pressed on nothing", .down = onNothing, .moves = {onButton}, .up = onButton, .clicks = 0,
         .heard = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        MoveTo(c.down);
        journal.clear();
        Press(c.down);
        EXPECT_EQ(button->IsHeld(), c.heard.size() > 0 && c.heard[0] == "button.down");
        for (Vec2 move : c.moves) MoveTo(move);
        Release(c.up);
        std::vector<std::string> heard;
        for (const std::string& line : journal)
            if (line.ends_with(".down") || line.ends_with(".up") || line.ends_with(".click")) heard.push_back(line);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(button->IsHeld());
    }
}

TEST_F(PointerRoutingTest, ANonInteractableButtonTakesThePressButDoesNothing) {
    button->interactable = false;
    MoveTo({450.0f, 520.0f});
    journal.clear();
    Press({450.0f, 520.0f});
    Release({450.0f, 520.0f});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsHeld());
    // Its own listeners hear the press; the panel behind it does not.
    EXPECT_EQ(journal, (std::vector<std::string>{"button.down", "button.up", "button.click"}));
}

TEST_F(PointerRoutingTest, ATapOnATouchScreenEntersPressesClicksAndLeaves) {
    InputSimulator::FingerDown(4, {450.0f, 520.0f});
    InputSimulator::FingerUp(4, {450.0f, 520.0f});  // both before the next frame
    runtime.Step(kFrame);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"panel.enter", "button.enter", "button.down", "button.up",
                                                 "button.click", "button.exit", "panel.exit"}));
    EXPECT_EQ(Hovered(), "");
}

TEST_F(PointerRoutingTest, DraggingASliderMapsThePointersXOntoItsRange) {
    struct Case {
        Vec2 screen;
        float x;         // pixels
        float expected;  // value, range 0..10
    };
    // The slider spans canvas x 1000..1400; on a 1280 x 720 screen a canvas unit is 2/3 of a pixel.
    const Case cases[] = {
        {{1920.0f, 1080.0f}, 1100.0f, 2.5f},
        {{1920.0f, 1080.0f}, 1300.0f, 7.5f},
        {{1920.0f, 1080.0f}, 1700.0f, 10.0f},  // past the end: clamped
        {{1920.0f, 1080.0f}, 900.0f, 0.0f},
        {{1280.0f, 720.0f}, 800.0f, 5.0f},     // canvas x 1200
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Input::SetScreenSize(c.screen);
        const float scale = c.screen.y / 1080.0f;
        const Vec2 start{1200.0f * scale, 120.0f * scale};
        slider->SetValue(5.0f);
        Press(start);
        MoveTo({c.x, 300.0f});  // off the slider vertically: the drag goes on
        EXPECT_FLOAT_EQ(slider->Value(), c.expected);
        Release({c.x, 300.0f});
        MoveTo(start);  // moving after the release changes nothing
        EXPECT_FLOAT_EQ(slider->Value(), c.expected);
    }

    // A press sets the value at once; a slider that takes no input stays where it is.
    Input::SetScreenSize({1920.0f, 1080.0f});
    Press({1040.0f, 120.0f});
    EXPECT_FLOAT_EQ(slider->Value(), 1.0f);
    Release({1040.0f, 120.0f});
    slider->interactable = false;
    Press({1300.0f, 120.0f});
    Release({1300.0f, 120.0f});
    EXPECT_FLOAT_EQ(slider->Value(), 1.0f);
}

TEST_F(PointerRoutingTest, TogglesFlipAndInputFieldsTakeTheFocusAndTheTyping) {
    auto& toggleObject = Widget(*panel, "toggle", {100.0f, 100.0f}, {60.0f, 60.0f});
    auto& toggle = toggleObject.AddComponent<engine::Toggle>();
    auto& fieldObject = Widget(*panel, "field", {100.0f, 800.0f}, {400.0f, 60.0f});
    auto& field = fieldObject.AddComponent<engine::InputField>();
    field.characterLimit = 5;
    std::vector<std::string> ended;
    field.onEndEdit.Add([&](const std::string& text) { ended.push_back(text); });
    runtime.Step(kFrame);

    Press({130.0f, 130.0f});
    Release({130.0f, 130.0f});
    EXPECT_TRUE(toggle.IsOn());
    Press({130.0f, 130.0f});
    Release({130.0f, 130.0f});
    EXPECT_FALSE(toggle.IsOn());

    InputSimulator::TypeText("x");  // typed while nothing has the focus: lost
    Press({300.0f, 830.0f});
    Release({300.0f, 830.0f});
    EXPECT_TRUE(field.IsFocused());
    InputSimulator::TypeText("Dri");
    runtime.Step(kFrame);
    InputSimulator::TypeText("ft\xC3\xA9!");  // past the limit of 5 characters
    runtime.Step(kFrame);
    EXPECT_EQ(field.Text(), "Drift");
    InputSimulator::KeyTap(engine::Key::Backspace);
    runtime.Step(kFrame);
    EXPECT_EQ(field.Text(), "Drif");
    // A fast typist's frame: every press and key repeat of Backspace erases one, in order with the typing.
    InputSimulator::KeyTap(engine::Key::Backspace);
    InputSimulator::KeyTap(engine::Key::Backspace);
    InputSimulator::TypeText("ft");
    InputSimulator::KeyDown(engine::Key::Backspace);
    engine::Input::HandleEvent(InputSimulator::KeyEvent(engine::Key::Backspace, /*down=*/true, /*repeat=*/true));
    InputSimulator::KeyUp(engine::Key::Backspace);
    InputSimulator::TypeText("if");
    runtime.Step(kFrame);
    EXPECT_EQ(field.Text(), "Drif");
    InputSimulator::KeyTap(engine::Key::Return);
    runtime.Step(kFrame);
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Drif"}));

    // Pressing anywhere else also ends the edit.
    Press({300.0f, 830.0f});
    Release({300.0f, 830.0f});
    Press({1500.0f, 900.0f});
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Drif", "Drif"}));
}

TEST_F(PointerRoutingTest, AClickHandlerMayDestroyTheButton) {
    button->onClick.Add([this] { engine::DestroyNow(*buttonObject); });
    MoveTo({450.0f, 520.0f});
    Press({450.0f, 520.0f});
    Release({450.0f, 520.0f});
    EXPECT_EQ(clicks, 1);
    MoveTo({200.0f, 900.0f});
    EXPECT_EQ(Hovered(), "panel");
}

TEST_F(PointerRoutingTest, LayoutOfTheFrameFollowsCanvasOrderAndHierarchy) {
    const auto frame = engine::UiFrame::Build(runtime, {1920.0f, 1080.0f});
    std::vector<std::string> order;
    for (const auto& element : frame.Elements()) order.push_back(element.object->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"hud", "panel", "button", "caption", "slider", "sibling", "popup", "cover"}));
    const auto* captionElement = frame.Find(caption);
    ASSERT_NE(captionElement, nullptr);
    EXPECT_EQ(captionElement->PixelRect(), (engine::UiRect{{500.0f, 450.0f}, {700.0f, 550.0f}}));
    const engine::UiRect small = caption->FindComponent<engine::RectLayout>()->PixelRect({1280.0f, 720.0f});
    EXPECT_NEAR(small.min.x, 500.0f * 2 / 3, 1e-3f);
    EXPECT_NEAR(small.min.y, 300.0f, 1e-3f);
    EXPECT_NEAR(small.max.x, 700.0f * 2 / 3, 1e-3f);
    EXPECT_NEAR(small.max.y, 550.0f * 2 / 3, 1e-3f);
}

}  // namespace
