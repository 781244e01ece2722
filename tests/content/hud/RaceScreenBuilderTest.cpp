/*
 * Loads a track scene from its shipped recipe and checks the race screen built into it, first as a
 * set of wired references and then as a player meets it. The fixture steps the runtime with real
 * physics, input and UI systems, and finds the screen through the canvas manager's instance. The
 * other tests first run the countdown to its end, then press buttons with a simulated pointer, so
 * a click passes through layout and routing before it reaches a handler. They read the outcome
 * from which panels are active, the label texts and the global time scale.
 */
#include "content/hud/RaceScreenBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/track/TrackSceneRecipe.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"
#include "game/hud/ButtonSlideAnimation.h"
#include "game/hud/CountAnimation.h"
#include "game/hud/NumberText.h"
#include "game/hud/ShowInfoOnMouseEnter.h"
#include "game/hud/SpeedLimitDisplayer.h"
#include "game/hud/StatsDisplayer.h"
#include "game/hud/UICanvasManager.h"
#include "game/hud/UIKeyEnter.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Inactive;
using engine::SceneObject;
using game::UICanvasManager;

/// The shipped track scene with its race screen, on real physics, with input and pointer routing.
class RaceScreenBuilderTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        engine::SceneRegistry::Clear();
        engine::SceneRegistry::Register(2, "Harbour Loop",
                                        [] { return std::make_unique<content::TrackSceneRecipe>("tracks/HarbourLoop"); });
        // The same size as the canvas's reference resolution and as the rectangle Click lays
        // buttons out in, so pointer positions need no scaling. Changing one of them means
        // changing all three.
        engine::Input::SetScreenSize({1920.0f, 1080.0f});
        ASSERT_TRUE(runtime.LoadScene(2));
        StepFrames(1);
        overlay = UICanvasManager::Instance();
        ASSERT_NE(overlay, nullptr);
        // Both pointers lead into the loaded scene and own nothing, so they hold only as long as
        // that scene stays loaded.
        screen = &overlay->Object();
    }
    // The registry is static and outlives the fixture, so the recipe is taken out again for the
    // tests that follow.
    void TearDown() override {
        engine::SceneRegistry::Clear();
    }

    template <class T>
    std::vector<T*> All() {
        // Inactive objects are included because panels such as the options and the results are
        // hidden for part of the race; without this their buttons and slides would not be found.
        return screen->FindComponentsInChildren<T>(Inactive::Include);
    }
    // Matches on the name and on the panel above the button, so equal names on different panels do
    // not get mixed up. Hidden buttons match too; the first match in search order is returned, or
    // null when there is none.
    engine::Button* ButtonOn(const engine::Handle<SceneObject>& panel, const std::string& name) {
        for (engine::Button* button : All<engine::Button>())
            if (button->Object().Name() == name && panel->IsAncestorOf(button->Object())) return button;
        return nullptr;
    }
    /// A press and release over the middle of the button, through pointer routing.
    void Click(const engine::Button& button) {
        const engine::Vec2 at = button.Object().FindComponent<engine::RectLayout>()->PixelRect({1920.0f, 1080.0f}).Center();
        engine::InputSimulator::PointerMove(at);
        engine::InputSimulator::PointerDown(at);
        // Press and release fall in separate frames, so the UI handles the press before the
        // pointer goes up.
        StepFrames(1);
        engine::InputSimulator::PointerUp(at);
        StepFrames(1);
    }
    void StartRace() {
        game::GameplayManager* race = game::GameplayManager::Instance();
        ASSERT_NE(race, nullptr);
        // Half a second beyond the countdown makes sure the start has passed, and it leaves the
        // race clock about 0.5 s into its run, which the check of the clock text relies on.
        StepSeconds(race->countDown + 0.5);
        ASSERT_TRUE(race->raceStarted);
    }

    // Members are built in this order and destroyed in reverse, so the physics, input and UI
    // systems go before the preferences and the log. All three are built on the base fixture's
    // runtime, which outlives them, and they exist before SetUp loads the scene.
    testing_support::LogCapture log;
    testing_support::MemoryPrefs prefs;
    engine::PhysicsWorld physics{runtime};
    engine::InputSystem input{runtime, engine::InputMap::Defaults()};
    engine::UiSystem ui{runtime};
    UICanvasManager* overlay = nullptr;
    SceneObject* screen = nullptr;
};

TEST_F(RaceScreenBuilderTest, EveryReferenceOfTheScreensComponentsIsWired) {
    const UICanvasManager& o = *overlay;
    // Pairing each reference with its name lets one run report every missing one by name, where a
    // chain of ASSERTs would stop at the first.
    const std::vector<std::pair<const char*, bool>> fields = {
        {"gamePlayPanel", o.gamePlayPanel.Alive()},       {"gameOverPanel", o.gameOverPanel.Alive()},
        {"replayPanel", o.replayPanel.Alive()},           {"optionsPanel", o.optionsPanel.Alive()},
        {"rewardedAdButton", o.rewardedAdButton.Alive()}, {"totalPoints", o.totalPoints.Alive()},
        {"currentPoints", o.currentPoints.Alive()},       {"currentCoins", o.currentCoins.Alive()},
        {"currentMP", o.currentMP.Alive()},               {"countDown", o.countDown.Alive()},
        {"star1", o.star1.Alive()},                       {"star2", o.star2.Alive()},
        {"star3", o.star3.Alive()},                       {"totalAwardText", o.totalAwardText.Alive()},
        {"totalBonusText", o.totalBonusText.Alive()},     {"targetScore1", o.targetScore1.Alive()},
        {"targetScore2", o.targetScore2.Alive()},         {"targetScore3", o.targetScore3.Alive()},
        {"targetScore1Cross", o.targetScore1Cross.Alive()}, {"targetScore2Cross", o.targetScore2Cross.Alive()},
        {"targetScore3Cross", o.targetScore3Cross.Alive()}, {"comboPointsRadial", o.comboPointsRadial.Alive()},
        {"comboPointsCombo", o.comboPointsCombo.Alive()}, {"comboPointsTexts", o.comboPointsTexts.Alive()},
        {"bestScore1", o.bestScore1.Alive()},             {"bestScore2", o.bestScore2.Alive()},
        {"bestScore3", o.bestScore3.Alive()},             {"driftAngle", o.driftAngle.Alive()},
        {"nextMultiplier", o.nextMultiplier.Alive()},     {"recoveryOffer", o.recoveryOffer.Alive()},
    };
    for (const auto& [name, set] : fields) EXPECT_TRUE(set) << name;
    EXPECT_EQ(o.comboPointsRadial->fillMethod, engine::FillMethod::Radial360);
    for (const auto* star : {&o.star1, &o.star2, &o.star3})
        EXPECT_EQ((*star)->FindComponent<engine::Image>()->shape, engine::ImageShape::Star);
    // Marks start hidden; the panels under one canvas of the designer's resolution.
    for (const auto* mark : {&o.targetScore1Cross, &o.targetScore2Cross, &o.targetScore3Cross})
        EXPECT_FALSE((*mark)->Object().ActiveSelf());
    const auto* canvas = screen->FindComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->referenceResolution, engine::Vec2(1920.0f, 1080.0f));
    EXPECT_FALSE(canvas->Enabled());  // nothing shows before the start

    const auto stats = All<game::StatsDisplayer>();
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_TRUE(stats[0]->Object().ActiveInHierarchy());  // it must hear the spawn
    for (const auto* label : {&stats[0]->totalPoints, &stats[0]->currentPoints, &stats[0]->currentCoins, &stats[0]->currentMP})
        EXPECT_TRUE(label->Alive());
    const auto speed = All<game::SpeedLimitDisplayer>();
    ASSERT_EQ(speed.size(), 1u);
    EXPECT_TRUE(o.gamePlayPanel->IsAncestorOf(speed[0]->Object()));  // first enabled at the start, after the spawn
    EXPECT_TRUE(speed[0]->content.Alive() && speed[0]->gaugeFill.Alive() && speed[0]->currentSpeedText.Alive() &&
                speed[0]->targetSpeedText.Alive() && speed[0]->limitCaption.Alive());
    EXPECT_EQ(speed[0]->gaugeFill->fillMethod, engine::FillMethod::Horizontal);  // a gauge, not a slider

    // The results chain: every slide on the results panel, each waiting for one before it, from one start.
    const auto slides = All<game::ButtonSlideAnimation>();
    ASSERT_GE(slides.size(), 5u);
    // Counts the slides that have no predecessor. With five slides in one chain, four wait for
    // another and one does not, giving 1. A result of 0 would mean the slides wait in a circle,
    // and 2 that separate chains start on their own.
    int starts = 0;
    for (const game::ButtonSlideAnimation* slide : slides) {
        EXPECT_TRUE(o.gameOverPanel->IsAncestorOf(slide->Object())) << slide->Object().Name();
        starts += slide->playWhenThisEnds.Alive() ? 0 : 1;
    }
    EXPECT_EQ(starts, 1);
    const auto counts = All<game::CountAnimation>();
    ASSERT_EQ(counts.size(), 1u);
    // Compares addresses: the one count animation must sit on the very object that carries the
    // total award text, not on a copy of it.
    EXPECT_EQ(&counts[0]->Object(), &o.totalAwardText->Object());
    for (const game::ShowInfoOnMouseEnter* tip : All<game::ShowInfoOnMouseEnter>()) EXPECT_TRUE(tip->info.Alive());
    // Looks each key's input name up in the default map, the same one the fixture's input system
    // uses; a misspelt name would find no button there.
    for (const game::UIKeyEnter* key : All<game::UIKeyEnter>())
        EXPECT_NE(engine::InputMap::Defaults()->FindButton(key->inputName), nullptr) << key->inputName;
    for (const engine::Button* button : All<engine::Button>()) EXPECT_TRUE(button->onClick.HasHandlers()) << button->Object().Name();
}

TEST_F(RaceScreenBuilderTest, TheRaceScreenComesUpAtTheStartAndFollowsTheRace) {
    StartRace();
    const game::GameplayManager& race = *game::GameplayManager::Instance();
    EXPECT_TRUE(screen->FindComponent<engine::Canvas>()->Enabled());
    EXPECT_TRUE(overlay->gamePlayPanel->ActiveInHierarchy());
    EXPECT_FALSE(overlay->gameOverPanel->ActiveSelf());
    EXPECT_FALSE(overlay->optionsPanel->ActiveSelf());
    EXPECT_EQ(overlay->targetScore1->text, game::NumberText::Plain(race.targetScore1));
    // A fixed number, unlike the check above that takes its value from the race: it pins both this
    // track's top target and the plain format without separators.
    EXPECT_EQ(overlay->targetScore3->text, "480000");
    // 100 s less about 0.5 s is 99.5 s, or 1 minute and 39.5 s. Comparing six characters covers
    // minutes and seconds and leaves out the fraction, which depends on the exact frame.
    EXPECT_EQ(overlay->countDown->text.substr(0, 6), "01:39:");  // half a second into 100
    EXPECT_EQ(overlay->currentMP->text, "1 X");
    // Taking the first element relies on the screen having exactly one speed limit displayer,
    // which the wiring test asserts.
    EXPECT_EQ(All<game::SpeedLimitDisplayer>()[0]->targetSpeedText->text, game::NumberText::Plain(race.speedLimit));
}

TEST_F(RaceScreenBuilderTest, ThePausePanelOpensTheOptionsInPlaceOfItsCardAndGetsItBack) {
    StartRace();
    Click(*ButtonOn(overlay->gamePlayPanel, "Pause Button"));
    engine::Button* open = ButtonOn(overlay->optionsPanel, "Options");
    ASSERT_NE(open, nullptr);
    // The card and the options are both children of the pause panel, which itself stays active
    // while the two change places.
    SceneObject* card = overlay->optionsPanel->FindChild("Card");
    SceneObject* options = overlay->optionsPanel->FindChild("Options Panel");
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->ActiveSelf());
    Click(*open);
    EXPECT_TRUE(options->ActiveSelf());
    EXPECT_FALSE(card->ActiveSelf());
    EXPECT_EQ(engine::Time::Scale(), 0.0f) << "the race stays paused behind the options";
    Click(*ButtonOn(overlay->optionsPanel, "BACK"));
    EXPECT_FALSE(options->ActiveSelf());
    EXPECT_TRUE(card->ActiveSelf());
}

TEST_F(RaceScreenBuilderTest, PauseResumeFinishAndReplayThroughTheScreensButtons) {
    StartRace();
    engine::Button* pause = ButtonOn(overlay->gamePlayPanel, "Pause Button");
    ASSERT_NE(pause, nullptr);
    Click(*pause);
    EXPECT_EQ(engine::Time::Scale(), 0.0f);
    ASSERT_TRUE(overlay->optionsPanel->ActiveSelf());
    engine::Button* resume = ButtonOn(overlay->optionsPanel, "Resume");
    ASSERT_NE(resume, nullptr);
    // Frames are still stepped at time scale 0, so the pointer reaches the button although the
    // race stands still.
    Click(*resume);
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_FALSE(overlay->optionsPanel->ActiveSelf());

    // Ends the race by a direct call, without running down its clock. The panels are checked with
    // no frame stepped in between, so the swap has to happen inside the call, and the award text
    // is read before its count can move on.
    game::GameplayManager::Instance()->FinishRace();
    EXPECT_TRUE(overlay->gameOverPanel->ActiveSelf());
    EXPECT_FALSE(overlay->gamePlayPanel->ActiveSelf());
    EXPECT_EQ(overlay->totalAwardText->text, "0");  // counting up from 0
    // With the scale at 0 an animation on scaled time would never advance, and the wait below
    // would run out.
    engine::Time::SetScale(0.0f);  // the chain plays on real time
    std::vector<game::ButtonSlideAnimation*> slides = All<game::ButtonSlideAnimation>();
    // The rewarded ad button's slide is not waited for; it is recognised by its object's address,
    // and the other slides must all end.
    std::erase_if(slides, [&](auto* slide) { return &slide->Object() == overlay->rewardedAdButton.Get(); });
    const auto allEnded = [&] {
        for (const auto* slide : slides)
            if (!slide->endedAnimation) return false;
        return true;
    };
    // Gives up after 600 frames, 10 s at 60 frames a second, so a stalled chain fails the check
    // that follows and does not hang the test.
    for (int frame = 0; frame < 10 * 60 && !allEnded(); ++frame) StepFrames(1);
    EXPECT_TRUE(allEnded());

    engine::Button* replay = ButtonOn(overlay->gameOverPanel, "Replay");
    ASSERT_NE(replay, nullptr);
    // Pressed only once the slides have ended, so the position Click reads for the press still
    // holds at the release.
    Click(*replay);
    EXPECT_FALSE(overlay->gameOverPanel->ActiveSelf());
    EXPECT_TRUE(overlay->replayPanel->ActiveSelf());
}

}  // namespace
