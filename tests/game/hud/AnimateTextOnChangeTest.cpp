/*
 * Steps a scene frame by frame to pin down how a label's watcher reacts when the label's text or
 * colour changes: which colour the label takes, when that colour eases back, and how far and how
 * long it shakes. Each test gets its labels from Label, sets the watcher's flags before the frame
 * that creates it, then alters the label and steps again. Text changes in the first second of game
 * time get no reaction, so a test has to call Settle before a change it wants noticed.
 */
#include "game/hud/AnimateTextOnChange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Time.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/TextLabel.h"
#include "game/hud/LabelPulse.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Color;
using game::AnimateTextOnChange;

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kHighlight{0.2f, 0.9f, 0.3f, 1.0f};

class AnimateTextOnChangeTest : public testing_support::RuntimeFixture {
protected:
    struct Watched {
        engine::TextLabel* label;
        AnimateTextOnChange* watcher;
        engine::RectLayout* layout;
    };
    /// A label at (300, 200) on a layout, its watcher and, when asked, its pulse. Created on the next frame.
    Watched Label(const std::string& text, bool withPulse) {
        engine::SceneObject& object = Create("Label");
        auto& layout = object.AddComponent<engine::RectLayout>();
        layout.anchoredPosition = {300.0f, 200.0f};
        auto& label = object.AddComponent<engine::TextLabel>();
        label.text = text;
        label.color = kWhite;
        if (withPulse) object.AddComponent<game::LabelPulse>();
        auto& watcher = object.AddComponent<AnimateTextOnChange>();
        watcher.color = kHighlight;
        return {&label, &watcher, &layout};
    }
    /// Past the first second of game time, during which labels only take their colours.
    void Settle() { StepSeconds(1.1); }
    // The step is part of the change: the watcher needs a frame to notice the new text, so callers
    // can assert straight afterwards.
    void Change(Watched& w, const std::string& text) {
        w.label->text = text;
        StepFrames(1);
    }
};

TEST_F(AnimateTextOnChangeTest, ChangesDuringTheFirstSecondAreNotSeenThenOrLater) {
    Watched w = Label("10", false);
    w.watcher->changeColorOnChange = true;
    StepFrames(1);
    Change(w, "20");
    EXPECT_EQ(w.label->color, kWhite);
    // Had the change to "20" only been put off, the highlight would turn up here, once the first
    // second is over.
    Settle();
    EXPECT_EQ(w.label->color, kWhite);
    Change(w, "20 ");  // a trailing space is a change
    EXPECT_EQ(w.label->color, kHighlight);
}

TEST_F(AnimateTextOnChangeTest, ColourRulesOnAChange) {
    const struct {
        const char* what;
        bool redOnLower;  ///< changeColorToRedOnLowerValue
        bool highlight;   ///< changeColorOnChange
        const char* before;
        const char* after;
        Color expected;
    } cases[] = {
        {.what = "a lower number turns red",
         .redOnLower = true, .highlight = false, .before = "120", .after = "80", .expected = kRed},
        {.what = "a higher one stays, and the highlight is then not applied",
         .redOnLower = true, .highlight = true, .before = "80", .after = "120", .expected = kWhite},
        {.what = "red wins over the highlight",
         .redOnLower = true, .highlight = true, .before = "120", .after = "80", .expected = kRed},
        {.what = "words count as 0: down to them",
         .redOnLower = true, .highlight = false, .before = "5", .after = "none", .expected = kRed},
        {.what = "words count as 0: up from them",
         .redOnLower = true, .highlight = false, .before = "none", .after = "5", .expected = kWhite},
        {.what = "a label's padded number still reads",
         .redOnLower = true, .highlight = false, .before = "2500 ", .after = "2500  ", .expected = kWhite},
        {.what = "the highlight alone",
         .redOnLower = false, .highlight = true, .before = "80", .after = "120", .expected = kHighlight},
        {.what = "no colour flags: only the pulse and shake",
         .redOnLower = false, .highlight = false, .before = "80", .after = "20", .expected = kWhite},
    };
    // Settling once serves the whole table, and each case builds its own label, so a colour left
    // by one case cannot leak into the next.
    Settle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Watched w = Label(c.before, false);
        w.watcher->changeColorToRedOnLowerValue = c.redOnLower;
        w.watcher->changeColorOnChange = c.highlight;
        // Gives the watcher time with the starting text, so that the next text counts as a change
        // from it and the two numbers can be compared.
        StepFrames(2);
        Change(w, c.after);
        EXPECT_EQ(w.label->color, c.expected);
    }
}

TEST_F(AnimateTextOnChangeTest, TheColourEasesBackOnlyAfterThePulseAndNeverWhenPermanentOrWithoutOne) {
    Settle();
    // The three labels differ only in what could bring the colour back: a pulse, a pulse with the
    // permanent flag set, and no pulse.
    Watched eased = Label("1", true);
    Watched permanent = Label("1", true);
    Watched bare = Label("1", false);
    permanent.watcher->permanent = true;
    for (Watched* w : {&eased, &permanent, &bare}) w->watcher->changeColorOnChange = true;
    StepFrames(2);
    // Written directly and not through Change, so that all three change in the same frame.
    for (Watched* w : {&eased, &permanent, &bare}) w->label->text = "2";
    StepFrames(1);
    auto* pulse = eased.label->Object().FindComponent<game::LabelPulse>();
    ASSERT_TRUE(pulse->IsPlaying());
    StepFrames(5);
    EXPECT_EQ(eased.label->color, kHighlight);  // held while the pulse plays

    StepSeconds(1.0);
    EXPECT_FALSE(pulse->IsPlaying());
    // Easing only has to come within 0.01 of white, while the other two labels must keep the
    // highlight exactly. Red and blue are compared because they have the furthest to go, from 0.2
    // and 0.3 up to 1.
    EXPECT_NEAR(eased.label->color.r, kWhite.r, 0.01f);
    EXPECT_NEAR(eased.label->color.b, kWhite.b, 0.01f);
    EXPECT_EQ(permanent.label->color, kHighlight);
    EXPECT_EQ(bare.label->color, kHighlight);
}

TEST_F(AnimateTextOnChangeTest, AShakeStaysWithinHalfTheRangeForItsTimeAndEndsExactlyWhereItStarted) {
    Settle();
    Watched w = Label("7", false);
    w.watcher->shake = true;
    StepFrames(2);
    w.label->text = "8";
    // Twelve frames at 60 per second are 0.2 s, about twice the shake's time, so the loop also
    // covers frames at rest after it.
    float widest = 0.0f;
    int moving = 0;
    for (int frame = 0; frame < 12; ++frame) {
        StepFrames(1);
        const engine::Vec2 offset = w.layout->anchoredPosition - engine::Vec2(300.0f, 200.0f);
        widest = std::max({widest, std::fabs(offset.x), std::fabs(offset.y)});
        if (offset != engine::Vec2(0.0f)) ++moving;
    }
    EXPECT_LE(widest, 10.0f);
    // Without this lower bound a label that hardly moved would pass the check above.
    EXPECT_GT(widest, 0.5f);
    EXPECT_GE(moving, 5);  // about 0.1 s at 60 frames per second
    // A shake of 0.1 s is six frames; one more or one fewer is allowed for where the steps fall.
    EXPECT_LE(moving, 7);
    EXPECT_EQ(w.layout->anchoredPosition, engine::Vec2(300.0f, 200.0f));
}

TEST_F(AnimateTextOnChangeTest, ShakesOnEnableAndOnAColourSomeoneElseChanged) {
    // There is no Settle before this part: the shake on enabling is expected even in the first
    // second.
    Watched onEnable = Label("1", false);
    onEnable.watcher->shakeOnEnable = true;
    StepFrames(1);  // created and started: the shake begins before the first frame
    EXPECT_NE(onEnable.layout->anchoredPosition, engine::Vec2(300.0f, 200.0f));
    StepFrames(10);
    EXPECT_EQ(onEnable.layout->anchoredPosition, engine::Vec2(300.0f, 200.0f));

    Settle();
    Watched onColour = Label("1", false);
    onColour.watcher->shakeOnColorChange = true;
    StepFrames(2);
    EXPECT_EQ(onColour.layout->anchoredPosition, engine::Vec2(300.0f, 200.0f));
    onColour.label->color = kRed;
    StepFrames(2);
    EXPECT_NE(onColour.layout->anchoredPosition, engine::Vec2(300.0f, 200.0f));
}

}  // namespace
