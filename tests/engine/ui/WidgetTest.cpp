#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::UiRect;
using engine::Vec2;

class WidgetTest : public testing_support::RuntimeFixture {};

TEST_F(WidgetTest, LayoutNestsAnchorsInsideTheCanvasScaledToTheScreenHeight) {
    auto& canvasObject = Create("canvas");
    canvasObject.AddComponent<engine::Canvas>().referenceResolution = {1920.0f, 1080.0f};
    auto& panel = canvasObject.CreateChild("panel").AddComponent<engine::RectLayout>();
    panel.anchorMin = {0.0f, 0.0f};  // stretched over the right half, 10 units in from each edge
    panel.anchorMax = {1.0f, 1.0f};
    panel.anchorMin.x = 0.5f;
    // On stretched anchors sizeDelta is added to the anchored span: x 960..1920 and y 0..1080 each
    // lose 20 units, 10 per side.
    panel.sizeDelta = {-20.0f, -20.0f};
    auto& badge = panel.Object().CreateChild("badge").AddComponent<engine::RectLayout>();
    // Anchor and pivot are both the top right corner, so the badge's max is the panel's (1910,
    // 1070) less 5 on each axis, and its min lies 100 by 50 from there.
    badge.Place({1.0f, 1.0f}, {-5.0f, -5.0f}, {100.0f, 50.0f}, {1.0f, 1.0f});  // top right corner

    // 1280x720 screen: the canvas is 1920x1080 units.
    const UiRect panelRect = panel.CanvasRect({1280.0f, 720.0f});
    EXPECT_EQ(panelRect, (UiRect{{970.0f, 10.0f}, {1910.0f, 1070.0f}}));
    const UiRect badgeRect = badge.CanvasRect({1280.0f, 720.0f});
    EXPECT_EQ(badgeRect, (UiRect{{1805.0f, 1015.0f}, {1905.0f, 1065.0f}}));

    // A wider screen widens the canvas; the height stays 1080 units.
    EXPECT_EQ(panel.CanvasRect({2560.0f, 1080.0f}).max, (Vec2{2550.0f, 1070.0f}));
}

TEST_F(WidgetTest, ValueControlsClampAndRaiseOnlyOnChange) {
    auto& object = Create("controls");
    auto& slider = object.AddComponent<engine::Slider>();
    std::vector<float> values;
    slider.onValueChanged.Add([&](float v) { values.push_back(v); });
    slider.SetRange(0.0f, 100.0f);
    slider.SetValue(150.0f);
    slider.SetValue(100.0f);  // unchanged after the clamp: no event
    slider.wholeNumbers = true;
    // Rounds to 43 before the event. The silent 10 that follows adds no entry but still moves the
    // slider, hence the 0.1.
    slider.SetValue(42.6f);
    slider.SetValueWithoutNotify(10.0f);
    EXPECT_EQ(values, (std::vector<float>{100.0f, 43.0f}));
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.1f);

    auto& toggle = object.AddComponent<engine::Toggle>();
    std::vector<bool> states;
    toggle.onValueChanged.Add([&](bool on) { states.push_back(on); });
    // A new toggle is off, so this raises nothing. The last call does raise, because the silent
    // reset really changed the state.
    toggle.SetIsOn(false);
    toggle.PointerClick();
    toggle.SetIsOnWithoutNotify(false);
    toggle.SetIsOn(true);
    EXPECT_EQ(states, (std::vector<bool>{true, true}));

    auto& field = object.AddComponent<engine::InputField>();
    field.characterLimit = 3;
    field.SetText("h\xC3\xA9llo");  // "héllo": the é is two bytes but one character
    EXPECT_EQ(field.Text(), "h\xC3\xA9l");
}

TEST_F(WidgetTest, ButtonClicksOnlyWhileItTakesInput) {
    auto& object = Create("button");
    auto& button = object.AddComponent<engine::Button>();
    int clicks = 0;
    button.onClick.Add([&] { ++clicks; });
    // The one click that counts; the later two meet a disabled button and an inactive object.
    button.PointerClick();
    button.interactable = false;
    button.PointerClick();
    EXPECT_EQ(button.CurrentColor(), button.colors.disabled);
    button.interactable = true;
    object.SetActive(false);
    button.PointerClick();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, ATextFieldEditsAtItsCaretAndTypingReplacesTheSelection) {
    namespace edit = engine::TextEdit;
    const std::string home(1, edit::kHome), end(1, edit::kEnd), left(1, edit::kLeft), right(1, edit::kRight),
        back(1, edit::kBackspace), del(1, edit::kDelete), all(1, edit::kSelectAll);
    struct Case {
        const char* what;
        std::string start;
        std::string edits;
        std::string text;
        std::size_t caret;
    };
    const Case cases[] = {
        // Typing appends while the caret is at the end, as a fresh field has it.
        {"append", "127.0", ".0.1", "127.0.0.1", 9},
        // Select-all then typing replaces the whole text: no more "127.0.0.1:779127.0.0.1:7777".
        {"replace all", "127.0.0.1:7791", all + "127.0.0.1:7777", "127.0.0.1:7777", 14},
        {"select all and erase", "rooms.example.org", all + back, "", 0},
        // The caret moves with the arrows, Home and End; typing goes in where it is.
        {"insert in the middle", "rooms.org", left + left + left + "example.", "rooms.example.org", 14},
        {"home and type", "example.org", home + "rooms.", "rooms.example.org", 6},
        {"delete after the caret", "roooms", home + right + right + del, "rooms", 2},
        {"backspace before the caret", "roooms", home + right + right + right + back, "rooms", 2},
        {"end after home", "rooms", home + end + "!", "rooms!", 6},
        // Arrows over a two-byte character move a whole character.
        {"utf-8", "h\xC3\xA9", left + back, "\xC3\xA9", 0},
        // An arrow ends a selection at its side.
        {"left ends the selection", "abc", all + left + "x", "xabc", 1},
        {"right ends the selection", "abc", all + right + "x", "abcx", 4},
        {"nothing to erase", "", back + del + left + home, "", 0},
    };
    for (const Case& c : cases) {
        auto& field = Create(c.what).AddComponent<engine::InputField>();
        field.SetText(c.start);
        field.Edit(c.edits);
        EXPECT_EQ(field.Text(), c.text) << c.what;
        EXPECT_EQ(field.Caret(), c.caret) << c.what;
        EXPECT_FALSE(field.HasSelection()) << c.what;
    }

    // The limit holds for text typed into the middle too.
    auto& limited = Create("limited").AddComponent<engine::InputField>();
    limited.characterLimit = 5;
    limited.SetText("abcd");
    limited.Edit(home + "xyz");
    EXPECT_EQ(limited.Text(), "xabcd");  // what does not fit is not typed
    EXPECT_EQ(limited.Caret(), 1u);
}

}  // namespace
