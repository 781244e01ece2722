// The results panel's slide-ins and count-ups, alone and chained, on real time.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/TextLabel.h"
#include "game/hud/ButtonSlideAnimation.h"
#include "game/hud/CountAnimation.h"
#include "tests/engine/audio/AudioTestClips.h"
#include "tests/game/race/support/RaceFixture.h"

namespace {

using engine::Vec2;
using game::ButtonSlideAnimation;
using game::CountAnimation;
using game::SlideFrom;

// The travel distances below follow from this point: 2120 units from the left (-2000 to 120), 1880
// from the right, 540 from the top (500 to -40) and 460 from the bottom.
constexpr Vec2 kRest{120.0f, -40.0f};

// Builds panels of sliding rows and measures their animations in frames. A row waits at its start
// position until "Animate" arrives, slides to rest, then runs the count-up below it if there is
// one, and reports endedAnimation only when both are done. A row with playWhenThisEnds set waits
// for that flag on its predecessor, which is how the chains are formed.
class ResultsAnimationTest : public testing_support::RaceFixture {
protected:
    // Clips are registered in a static table that outlives the fixture, so they are cleared here
    // to keep them out of later tests.
    ~ResultsAnimationTest() override { engine::AudioClips::Clear(); }

    // Plain pointers into the scene: they dangle once the panel is destroyed, so tests that loop
    // build a new row on each pass.
    struct Row {
        engine::SceneObject* object;
        engine::RectLayout* layout;
        ButtonSlideAnimation* slide;
        CountAnimation* count;  ///< on a label below the row, when asked for
        engine::TextLabel* label;
    };
    /// A sliding row resting at kRest under `parent`, with a count-up label below it holding `number`.
    Row SlidingRow(engine::SceneObject& parent, SlideFrom from, std::optional<std::string> number = std::nullopt) {
        engine::SceneObject& object = parent.CreateChild("Row " + std::to_string(parent.ChildCount()));
        auto& layout = object.AddComponent<engine::RectLayout>();
        layout.anchoredPosition = kRest;
        auto& slide = object.AddComponent<ButtonSlideAnimation>();
        slide.slideFrom = from;
        Row row{&object, &layout, &slide, nullptr, nullptr};
        if (number) {
            engine::SceneObject& text = object.CreateChild("Value");
            row.label = &text.AddComponent<engine::TextLabel>();
            row.label->text = *number;
            row.count = &text.AddComponent<CountAnimation>();
        }
        return row;
    }
    engine::SceneObject& Panel() { return Create("Results Panel"); }
    /// What the results screen sends once its texts are set.
    static void Start(engine::SceneObject& panel) {
        panel.SendMessage("Animate");
        panel.SendMessage("GetNumber");
    }
    /// Frames until the condition holds, at most `limit`.
    template <class Condition>
    int FramesUntil(Condition done, int limit = 1000) {
        for (int frame = 1; frame <= limit; ++frame) {
            StepFrames(1);
            if (done()) return frame;
        }
        return -1;
    }
};

// A slide moves along one axis, so the other coordinate is at its resting value from the start:
// from the left it begins at (-2000, -40).
TEST_F(ResultsAnimationTest, EachSideArmsItsStartPositionBeforeTheFirstFrame) {
    const struct {
        SlideFrom from;
        Vec2 start;
    } cases[] = {
        {SlideFrom::Left, {-2000.0f, kRest.y}},
        {SlideFrom::Right, {2000.0f, kRest.y}},
        {SlideFrom::Top, {kRest.x, 500.0f}},
        {SlideFrom::Buttom, {kRest.x, -500.0f}},
        {static_cast<SlideFrom>(7), kRest},  // an unknown side leaves it where it is
    };
    engine::SceneObject& panel = Panel();
    std::vector<Row> rows;
    for (const auto& c : cases) rows.push_back(SlidingRow(panel, c.from));
    StepFrames(1);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].layout->anchoredPosition, cases[i].start) << i;
    StepFrames(30);  // nothing moves before "Animate"
    EXPECT_EQ(rows[0].layout->anchoredPosition, cases[0].start);
}

TEST_F(ResultsAnimationTest, ASlideFromTheLeftArrivesAfterPointFourSecondsEvenAtTimeScaleZero) {
    for (const float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        engine::SceneObject& panel = Panel();
        Row row = SlidingRow(panel, SlideFrom::Left);
        StepFrames(1);
        engine::Time::SetScale(scale);
        Start(panel);
        // 2120 units at 5000 per second of real time: 0.424 s, the 26th frame at 60 fps.
        const int frames = FramesUntil([&] { return row.slide->endedAnimation; });
        EXPECT_EQ(frames, 26);
        EXPECT_EQ(row.layout->anchoredPosition, kRest);
        EXPECT_FALSE(row.slide->Enabled());  // done, unless it replays on enable
        engine::Time::SetScale(1.0f);
        runtime.DestroyNow(panel);
    }
}

TEST_F(ResultsAnimationTest, ACountUpShowsZeroThenRisingWholeNumbersThenExactlyTheGoal) {
    engine::SceneObject& panel = Panel();
    engine::SceneObject& object = panel.CreateChild("Award");
    auto& label = object.AddComponent<engine::TextLabel>();
    label.text = "1234";
    auto& count = object.AddComponent<CountAnimation>();
    StepFrames(1);
    EXPECT_EQ(count.originalText, "1234");
    engine::Time::SetScale(0.0f);  // counts on real time
    panel.SendMessage("GetNumber");
    EXPECT_EQ(label.text, "0");
    StepFrames(5);
    EXPECT_EQ(label.text, "0");  // waits to be started
    // Stands in for the slide, which would otherwise start the count on arrival.
    count.Count();

    std::vector<int> shown;
    const int frames = FramesUntil([&] {
        // Each frame's text is parsed as it appears, so a word or an empty label during the count
        // would throw here.
        shown.push_back(std::stoi(label.text));
        return count.endedAnimation;
    });
    // 1.234 s at 60 frames per second is 74.04 frames, so the goal is reached in the 75th. One
    // frame adds about 16.7, which is why the first number shown lies between 0 and 20.
    EXPECT_EQ(frames, 75);  // 1234 at 1000 per second: about 1.2 s
    EXPECT_EQ(label.text, "1234");
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GT(shown.front(), 0);
    EXPECT_LT(shown.front(), 20);
    EXPECT_FALSE(count.Enabled());
}

TEST_F(ResultsAnimationTest, AGoalOfZeroOrBelowEndsInTheFirstCountingFrame) {
    for (const char* goal : {"0", "-50"}) {
        SCOPED_TRACE(goal);
        engine::SceneObject& panel = Panel();
        Row row = SlidingRow(panel, SlideFrom::Right, goal);
        StepFrames(1);
        Start(panel);
        // The count-up becomes active when its row arrives, so this wait skips the slide and
        // leaves the count alone to be judged.
        FramesUntil([&] { return row.count->actNow; });
        StepFrames(1);
        EXPECT_TRUE(row.count->endedAnimation);
        // For -50 the label must show the goal itself, not the zero it displayed while waiting.
        EXPECT_EQ(row.label->text, goal);
        EXPECT_TRUE(row.slide->endedAnimation);
        runtime.DestroyNow(panel);
    }
}

TEST_F(ResultsAnimationTest, TheChainRunsSlideThenCountThenTheNextSlide) {
    engine::SceneObject& panel = Panel();
    Row award = SlidingRow(panel, SlideFrom::Left, "500");
    Row bonus = SlidingRow(panel, SlideFrom::Right);
    Row buttons = SlidingRow(panel, SlideFrom::Buttom);
    bonus.slide->playWhenThisEnds = award.slide;
    buttons.slide->playWhenThisEnds = bonus.slide;
    StepFrames(1);
    engine::Time::SetScale(0.0f);  // the results screen of a paused game still animates
    Start(panel);
    EXPECT_EQ(award.label->text, "0");

    // Arrival is read from the position because endedAnimation comes later on a row with a
    // count-up.
    const int awardArrives = FramesUntil([&] { return award.layout->anchoredPosition == kRest; });
    EXPECT_TRUE(award.count->actNow);
    EXPECT_FALSE(award.slide->endedAnimation);  // waits for its count-up
    EXPECT_EQ(bonus.layout->anchoredPosition, Vec2(2000.0f, kRest.y));
    const int counted = FramesUntil([&] { return award.slide->endedAnimation; });
    EXPECT_EQ(award.label->text, "500");
    EXPECT_EQ(counted, 29);  // 500 at 1000 per second: 30 frames, the first in the frame the row arrived
    bool buttonsWaited = true;
    const int bonusArrives = FramesUntil([&] {
        // Looks at the buttons in each frame before the bonus row ends. The frame in which it ends
        // is left out, since the buttons take their first step in that same frame.
        if (!bonus.slide->endedAnimation) buttonsWaited &= buttons.layout->anchoredPosition == Vec2(kRest.x, -500.0f);
        return bonus.slide->endedAnimation;
    });
    EXPECT_TRUE(buttonsWaited);
    const int buttonsArrive = FramesUntil([&] { return buttons.slide->endedAnimation; });
    // Each moves from the frame its predecessor ends: 2120 units take 26 frames at 5000 per second, 1880
    // take 23 and 460 take 6, the first of them in the predecessor's last frame.
    EXPECT_EQ(awardArrives, 26);
    EXPECT_EQ(bonusArrives, 22);
    EXPECT_EQ(buttonsArrive, 5);
    EXPECT_EQ(buttons.layout->anchoredPosition, kRest);
}

TEST_F(ResultsAnimationTest, ASlideWhosePredecessorNeverEndsNeverMoves) {
    engine::SceneObject& panel = Panel();
    Row first = SlidingRow(panel, SlideFrom::Left);
    Row second = SlidingRow(panel, SlideFrom::Top);
    second.slide->playWhenThisEnds = first.slide;
    StepFrames(1);
    // Called directly because the panel's message would start the first slide too, and its end
    // would then release this one.
    second.slide->Animate();  // only the second is started
    // The 540 units from the top would take about 0.11 s, so three seconds leave no doubt that it
    // is waiting.
    StepSeconds(3.0);
    EXPECT_EQ(second.layout->anchoredPosition, Vec2(kRest.x, 500.0f));
    EXPECT_FALSE(second.slide->endedAnimation);
}

TEST_F(ResultsAnimationTest, ASlideThatActsWhenEnabledReplaysEachTimeAndStaysEnabled) {
    engine::SceneObject& panel = Panel();
    Row row = SlidingRow(panel, SlideFrom::Left);
    row.slide->actWhenEnabled = true;
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        StepFrames(1);  // enabled, armed and the first step taken in this frame
        // The whole slide takes 26 frames and the first was spent above, so 25 remain. No
        // "Animate" is sent: being enabled starts it.
        EXPECT_EQ(FramesUntil([&] { return row.slide->endedAnimation; }), 25);
        EXPECT_TRUE(row.slide->Enabled());
        panel.SetActive(false);
        panel.SetActive(true);
        // No frame runs between showing the panel and this check, so the row must be put back at
        // its start during activation itself.
        EXPECT_EQ(row.layout->anchoredPosition, Vec2(-2000.0f, kRest.y));
    }
}

TEST_F(ResultsAnimationTest, APanelShownAndStartedInOneCallIsNeverDrawnAtItsRestingPlaceFirst) {
    // The results screen shows its panel and sends the messages at once; its components start a frame later.
    engine::SceneObject& panel = Panel();
    // Hidden before the row is added, so its components have not started when the panel is shown
    // and the messages arrive.
    panel.SetActive(false);
    Row row = SlidingRow(panel, SlideFrom::Left, "42");
    StepFrames(1);
    panel.SetActive(true);
    Start(panel);
    // Checked before another frame runs: the messages alone must move the row away and zero the
    // label, or one frame would show both in their final state.
    EXPECT_EQ(row.layout->anchoredPosition, Vec2(-2000.0f, kRest.y));
    EXPECT_EQ(row.label->text, "0");
    // The slide needs about 26 frames and the count to 42 about 3 more, so a result above 20 shows
    // that the row really travelled instead of jumping to its end.
    EXPECT_GT(FramesUntil([&] { return row.slide->endedAnimation; }), 20);
    EXPECT_EQ(row.label->text, "42");
}

TEST_F(ResultsAnimationTest, ALabelWithoutANumberKeepsItsWordsAndLetsTheChainGoOn) {
    engine::SceneObject& panel = Panel();
    Row words = SlidingRow(panel, SlideFrom::Left, "No Time Bonus!");
    Row next = SlidingRow(panel, SlideFrom::Right);
    next.slide->playWhenThisEnds = words.slide;
    StepFrames(1);
    Start(panel);
    EXPECT_EQ(words.label->text, "No Time Bonus!");
    EXPECT_TRUE(engine::Log::Contains("The count-up label Value holds no number: \"No Time Bonus!\""));
    // In a chain the two slides need about 48 frames, while the second alone would take 23. More
    // than 40 therefore proves both that it waited and that the wordless count-up released it.
    EXPECT_GT(FramesUntil([&] { return next.slide->endedAnimation; }), 40);
    EXPECT_EQ(words.label->text, "No Time Bonus!");
}

TEST_F(ResultsAnimationTest, TheSlideSoundPlaysAtTheListenerAndIsCutOffOnArrivalWhenAsked) {
    Write("Settings", R"({"type": "Settings", "labelSlideAudioClip": "ui/label-slide"})");
    // Drops what is already loaded, so that the settings just written are the ones read.
    engine::Resources::UnloadAll();
    // The clip has to outlast the slide of about 0.43 s, or the pass that expects it to be still
    // playing after arrival would fail.
    engine::AudioClips::Register("ui/label-slide", testing_support::SineClip(2.0f));
    engine::SceneObject& ears = Create("Player Camera");
    ears.AddComponent<engine::AudioListener>();
    for (const bool playSound : {true, false}) {
        SCOPED_TRACE(playSound);
        engine::SceneObject& panel = Panel();
        Row row = SlidingRow(panel, SlideFrom::Left);
        // The sound starts in both passes; the flag decides whether it is stopped when the row
        // arrives.
        row.slide->playSound = playSound;
        StepFrames(1);
        Start(panel);
        StepFrames(1);
        const auto sources = ears.FindComponentsInChildren<engine::AudioSource>();
        ASSERT_EQ(sources.size(), 1u);
        engine::AudioSource* sound = sources[0];
        EXPECT_EQ(sound->PlayingClip(), engine::AudioClips::Get("ui/label-slide"));
        EXPECT_EQ(sound->spatialBlend, 0.0f);
        EXPECT_TRUE(sound->IsPlaying());
        FramesUntil([&] { return row.slide->endedAnimation; });
        StepFrames(1);
        EXPECT_EQ(sound->IsPlaying(), !playSound);  // without playSound it plays to its end
        runtime.DestroyNow(panel);
        // The source sits below the listener and not below the panel, so it survives the panel.
        // Left in place, it would make the next pass find two sources.
        runtime.DestroyNow(sound->Object());
    }
}

}  // namespace
