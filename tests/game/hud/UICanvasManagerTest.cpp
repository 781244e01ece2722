/*
 * Checks the race screen's overlay against a race and a car whose numbers the tests write by hand.
 * Two paths lead into it: events for the spawn, start, score and finish, whose effects can be read
 * at once, and a refresh routine on game time that copies the timer, score and combo numbers to
 * the labels. Tests that raise an event therefore assert right after it, while tests that write
 * live numbers call Refresh first. SpawnAndStart has to come before either the live labels or F1
 * can work, as both need the player's car.
 */
#include "game/hud/UICanvasManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "tests/game/race/support/RaceFixture.h"
#include "tests/support/EventRaiser.h"

namespace {

using engine::SceneObject;
using engine::TextLabel;
using game::GameplayManager;
using game::UICanvasManager;

constexpr engine::Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

/// Notes the results panel's messages with the award and bonus texts as they stood when each went out.
class MessageProbe : public engine::Component {
public:
    MessageProbe(std::vector<std::string>& journal, UICanvasManager& overlay) {
        // The handlers copy the pointer held in name, which stays valid after the loop because it
        // points to a string literal. The overlay is held by reference and its texts are read only
        // when a message arrives.
        for (const char* name : {"Animate", "GetNumber"})
            DeclareMessage(name, [&journal, &overlay, name] {
                journal.push_back(std::string(name) + " " + overlay.totalAwardText->text + " | " +
                                  overlay.totalBonusText->text + " | " + overlay.bestScore3->text);
            });
    }
};

/// The overlay on a canvas with every field wired to a plain object, a race controller that only holds the
/// numbers (it never runs a race itself), and a scripted car whose scoring numbers the tests set directly.
class UICanvasManagerTest : public testing_support::RaceFixture {
protected:
    // Wires the fields before the closing StepFrames, so that the overlay has its panels and
    // labels when it first runs.
    UICanvasManagerTest() {
        race = &IdleRace();
        car = ScriptedCar();
        car.vehicle->canControl = false;  // the scoring component leaves the numbers as the tests set them
        race->currentPlayerCar = car.vehicle;

        SceneObject& root = Create("Screen");
        canvas = &root.AddComponent<engine::Canvas>();
        overlay = &root.AddComponent<UICanvasManager>();
        UICanvasManager& o = *overlay;
        // The panel gets a holder of its own so that a test can hide the parent while the panel
        // itself stays active.
        SceneObject& racePanel = root.CreateChild("Race Panel Holder").CreateChild("Race Panel");
        SceneObject& results = root.CreateChild("Results Panel");
        SceneObject& replay = root.CreateChild("Replay Panel");
        SceneObject& options = root.CreateChild("Options Panel");
        o.gamePlayPanel = &racePanel;
        o.gameOverPanel = &results;
        o.replayPanel = &replay;
        o.optionsPanel = &options;
        // The scene hides this panel itself. The race, results and replay panels are left as
        // created, so that the first test can tell that the overlay turned them off.
        options.SetActive(false);
        o.rewardedAdButton = &results.CreateChild("Rewarded Ad");
        o.totalPoints = Label(racePanel, "Total");
        o.currentPoints = Label(racePanel, "Combo");
        o.currentCoins = Label(racePanel, "Coins");
        o.currentMP = Label(racePanel, "MP");
        o.countDown = Label(racePanel, "Clock");
        o.star1 = &results.CreateChild("Star 1");
        o.star2 = &results.CreateChild("Star 2");
        o.star3 = &results.CreateChild("Star 3");
        o.totalAwardText = Label(results, "Award");
        o.totalBonusText = Label(results, "Bonus");
        o.bestScore1 = Label(results, "Best 1");
        o.bestScore2 = Label(results, "Best 2");
        o.bestScore3 = Label(results, "Best 3");
        // The probe has to sit on the results panel, as that is the object the overlay sends its
        // messages to.
        results.AddComponent<MessageProbe>(messages, o);
        // Pointers to the overlay's own handles let one loop fill all three targets and marks; an
        // array of copied handles would leave the overlay's fields unset.
        engine::Handle<TextLabel>* targets[3] = {&o.targetScore1, &o.targetScore2, &o.targetScore3};
        engine::Handle<engine::Image>* marks[3] = {&o.targetScore1Cross, &o.targetScore2Cross, &o.targetScore3Cross};
        for (int i = 0; i < 3; ++i) {
            // Each target label carries an image of its own and one on a child; its mark sits beside it.
            TextLabel* label = Label(racePanel, "Target " + std::to_string(i + 1));
            label->Object().AddComponent<engine::Image>();
            label->Object().CreateChild("Star").AddComponent<engine::Image>();
            // Hidden so that the first test can see the race start bring it up.
            label->Object().SetActive(false);
            *targets[i] = label;
            SceneObject& mark = racePanel.CreateChild("Mark " + std::to_string(i + 1));
            *marks[i] = &mark.AddComponent<engine::Image>();
            mark.SetActive(false);
        }
        SceneObject& gauge = racePanel.CreateChild("Gauge");
        o.comboPointsRadial = &gauge.AddComponent<engine::Image>();
        o.comboPointsRadial->fillMethod = engine::FillMethod::Radial360;
        o.comboPointsCombo = Label(gauge, "Gauge Caption");
        o.comboPointsTexts = &racePanel.CreateChild("Combo Captions");
        StepFrames(1);
    }

    static TextLabel* Label(SceneObject& parent, const std::string& name) {
        return &parent.CreateChild(name).AddComponent<TextLabel>();
    }

    game::PlayerManager& Player() { return *car.scoring; }

    // The spawn event comes first because it hands the overlay the player's scoring. The race
    // start then turns on the canvas and the race panel and fills in the targets.
    void SpawnAndStart() {
        testing_support::RaiseAsOwner(GameplayManager::OnPlayerSpawned, Player());
        testing_support::RaiseAsOwner(GameplayManager::OnRaceStarted);
    }

    /// Two frames at 60 fps cover the 0.02 s refresh wait.
    void Refresh() { StepFrames(2); }

    /// A finish of `score` against the race's targets, as the race settles it, with the coins and best scores set.
    void Finish(float score, float coins = 434.6f) {
        // Settles with the targets the race holds at the time of the call, so a test that wants
        // other targets must set them first. With 2500, 5000 and 10000 a score of 7000 reaches two
        // of them. Coins and best scores are then overwritten with fixed values for the texts to
        // show.
        game::RaceResult result = game::SettleRace(
            {}, {.bankedPoints = score}, {race->targetScore1, race->targetScore2, race->targetScore3});
        result.coinsEarned = coins;
        result.topScores = {5000, 4350, 0};
        testing_support::RaiseAsOwner(GameplayManager::OnRaceSettled, result);
    }

    // Reads the object's own flag and not its parents', so a panel under a hidden holder still
    // counts as shown. The F1 test depends on this.
    bool Shown(const engine::Handle<SceneObject>& object) const { return object->ActiveSelf(); }
    bool MarkShown(const engine::Handle<engine::Image>& mark) const { return mark->Object().ActiveSelf(); }

    GameplayManager* race = nullptr;
    Car car{};
    engine::Canvas* canvas = nullptr;
    UICanvasManager* overlay = nullptr;
    std::vector<std::string> messages;
};

TEST_F(UICanvasManagerTest, TheOverlayStaysOffUntilTheRaceStartsAndThenShowsTheTargetsInPlainForm) {
    EXPECT_EQ(UICanvasManager::Instance(), overlay);
    EXPECT_FALSE(canvas->Enabled());
    for (const auto* hidden : {&overlay->gamePlayPanel, &overlay->gameOverPanel, &overlay->replayPanel,
                               &overlay->star1, &overlay->star2, &overlay->star3})
        EXPECT_FALSE(Shown(*hidden)) << (*hidden)->Name();
    EXPECT_FALSE(Shown(overlay->optionsPanel));  // as the scene placed it

    // A target with a half shows that decimals are kept, while the other two targets stay at the
    // race's defaults.
    race->targetScore2 = 4999.5f;
    // Shown by hand so that the race start has something to hide.
    overlay->gameOverPanel->SetActive(true);
    SpawnAndStart();
    EXPECT_TRUE(canvas->Enabled());
    EXPECT_TRUE(Shown(overlay->gamePlayPanel));
    EXPECT_FALSE(Shown(overlay->gameOverPanel));
    EXPECT_FALSE(Shown(overlay->replayPanel));
    EXPECT_TRUE(overlay->targetScore1->Object().ActiveSelf());
    EXPECT_EQ(overlay->targetScore1->text, "2500");
    EXPECT_EQ(overlay->targetScore2->text, "4999.5");
    EXPECT_EQ(overlay->targetScore3->text, "10000");
}

TEST_F(UICanvasManagerTest, TheClockShowsMinutesSecondsAndHundredths) {
    // 75.5 seconds are 1 minute, 15 seconds and 50 hundredths. 59.999 must give 99 hundredths: the
    // digits are cut off and not rounded, as rounding would turn the clock to 01:00:00.
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {0.0f, "00:00:00"},    {75.5f, "01:15:50"},  {59.999f, "00:59:99"}, {3600.0f, "60:00:00"},  // minutes not capped
        {100.0f, "01:40:00"},  {9.05f, "00:09:05"},  {0.5f, "00:00:50"},
        {-0.012f, "00:00:00"},  // the last frame of the clock runs a hair below 0
    };
    for (const auto& c : cases) EXPECT_EQ(UICanvasManager::ClockText(c.seconds), c.text) << c.seconds;

    // The table calls the conversion directly; from here on the race's timer has to reach the
    // label through the refresh.
    SpawnAndStart();
    race->timer = 75.5f;
    Refresh();
    EXPECT_EQ(overlay->countDown->text, "01:15:50");
}

TEST_F(UICanvasManagerTest, TheLiveLabelsFollowTheScoringOnGameTime) {
    overlay->totalPoints->text = "untouched";
    Player().totalDriftPoints = 10.0f;
    Refresh();
    EXPECT_EQ(overlay->totalPoints->text, "untouched");  // no player car yet

    SpawnAndStart();
    game::PlayerManager& p = Player();
    p.totalDriftPoints = 1234.5f;
    p.currentDriftPoints = 99.4f;
    p.currentCoins = 12;
    p.currentMP = 1;
    Refresh();
    EXPECT_EQ(overlay->totalPoints->text, "1235");
    EXPECT_EQ(overlay->currentPoints->text, "99");
    EXPECT_EQ(overlay->currentCoins->text, "12");
    EXPECT_EQ(overlay->currentMP->text, "1 X");

    // An offline pause stops game time, and with it the refresh.
    engine::Time::SetScale(0.0f);
    p.currentMP = 3;
    // Ten frames would cover several refreshes at normal speed. Frames still run at scale 0, but
    // the routine's wait gets no game time.
    StepFrames(10);
    EXPECT_EQ(overlay->currentMP->text, "1 X");
    // The scale has to be put back, or the refresh waited for below would not come due.
    engine::Time::SetScale(1.0f);
    Refresh();
    EXPECT_EQ(overlay->currentMP->text, "3 X");

    // The refresh goes on after the finish, behind the results.
    Finish(0.0f);
    // Changed only after the finish, so the new number can reach the label only if the routine is
    // still running.
    p.currentCoins = 40;
    Refresh();
    EXPECT_EQ(overlay->currentCoins->text, "40");
}

TEST_F(UICanvasManagerTest, TheComboGaugeAndCaptionsFollowTheDriftTimer) {
    // The fill is driftingTime / 3, held at 1: a time of 1.6 gives about 0.53, and 4.5 gives 1.
    // The captions need a time above 3 - 1.5 = 1.5 and a car that is drifting. A time of 0 hides
    // the gauge and empties its caption, even with the drifting flag set.
    const struct {
        const char* what;
        float driftingTime;
        bool drifting;
        int mp;
        bool gaugeShown;
        float fill;
        const char* caption;
        bool captionsShown;
    } cases[] = {
        {"no drift", 0.0f, false, 1, false, 0.0f, "", false},
        {"a drift under way, captions not yet", 1.0f, true, 2, true, 1.0f / 3.0f, "X2", false},
        {"captions from driftTime - 1.5 on", 1.6f, true, 3, true, 1.6f / 3.0f, "X3", true},
        {"exactly driftTime - 1.5 is not above it", 1.5f, true, 3, true, 0.5f, "X3", false},
        {"the car stopped drifting: captions go at once", 4.0f, false, 3, true, 1.0f, "X3", false},
        {"the fill saturates in the grace time", 4.5f, true, 4, true, 1.0f, "X4", true},
        {"back to none", 0.0f, true, 4, false, 0.0f, "", false},
    };
    SpawnAndStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Player().driftingTime = c.driftingTime;
        Player().currentMP = c.mp;
        // This flag sits on the vehicle, while the time and multiplier sit on the scoring, so the
        // captions depend on both objects.
        car.vehicle->drifting = c.drifting;
        Refresh();
        EXPECT_EQ(overlay->comboPointsRadial->Object().ActiveSelf(), c.gaugeShown);
        EXPECT_NEAR(overlay->comboPointsRadial->fillAmount, c.fill, 1e-6f);
        EXPECT_EQ(overlay->comboPointsCombo->text, c.caption);
        EXPECT_EQ(Shown(overlay->comboPointsTexts), c.captionsShown);
    }
}

TEST_F(UICanvasManagerTest, OneScoreEventMarksEveryTargetItReaches) {
    const struct {
        const char* what;
        float points;
        bool marked[3];
    } cases[] = {
        {"one short of the first", 2499.0f, {false, false, false}},
        {"exactly the first counts", 2500.0f, {true, false, false}},
        {"two at once", 6000.0f, {true, true, false}},
        {"all three at once, and the top one's achievement", 10000.0f, {true, true, true}},
    };
    SpawnAndStart();
    const engine::Handle<TextLabel>* labels[3] = {&overlay->targetScore1, &overlay->targetScore2, &overlay->targetScore3};
    const engine::Handle<engine::Image>* marks[3] = {&overlay->targetScore1Cross, &overlay->targetScore2Cross,
                                                     &overlay->targetScore3Cross};
    const std::string values[3] = {"2500", "5000", "10000"};
    // Covers what a mark changes on a target: the mark image, one space added to the text, and the
    // colour of both the label's own image and its child's. The text is compared exactly, so a
    // second space from a repeated event would fail.
    const auto expectMarks = [&](const bool (&marked)[3]) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i + 1);
            const TextLabel& label = **labels[i];
            EXPECT_EQ(MarkShown(*marks[i]), marked[i]);
            EXPECT_EQ(label.text, values[i] + (marked[i] ? " " : ""));
            const engine::Color expected = marked[i] ? kGreen : kWhite;
            EXPECT_EQ(label.Object().FindComponent<engine::Image>()->color, expected);
            EXPECT_EQ(label.Object().Child(0).FindComponent<engine::Image>()->color, expected);
        }
        // The achievement goes with the third target alone, so the first two may be marked without
        // it.
        EXPECT_EQ(Unlocked(2), marked[2]);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One overlay serves all the cases, and targets once marked are left alone by later
        // events. The save, marks, texts and colours therefore have to be put back before each
        // case.
        ClearSave();
        for (int i = 0; i < 3; ++i) {
            (*marks[i])->Object().SetActive(false);
            (*labels[i])->text = values[i];
            for (engine::Image* image : (*labels[i])->Object().FindComponentsInChildren<engine::Image>(engine::Inactive::Include))
                image->color = kWhite;
        }
        Player().totalDriftPoints = c.points;
        testing_support::RaiseAsOwner(game::PlayerManager::OnScoreAchieved, Player());
        expectMarks(c.marked);
        // Marked targets stay as they are through further events.
        testing_support::RaiseAsOwner(game::PlayerManager::OnScoreAchieved, Player());
        expectMarks(c.marked);
    }
}

TEST_F(UICanvasManagerTest, F1TogglesTheRacePanelAndWhileHiddenEachScoreEventMarksAgain) {
    engine::InputSystem input{runtime, engine::InputMap::Defaults()};
    const auto pressF1 = [&] {
        engine::InputSimulator::KeyTap(engine::Key::F1);
        StepFrames(1);
    };
    // The panel is hidden until the race starts, so it is shown by hand; otherwise a key press
    // that does nothing could not be told from one that hides it.
    overlay->gamePlayPanel->SetActive(true);
    pressF1();
    EXPECT_TRUE(Shown(overlay->gamePlayPanel));  // before the car spawns F1 does nothing

    SpawnAndStart();
    pressF1();
    EXPECT_FALSE(Shown(overlay->gamePlayPanel));

    Player().totalDriftPoints = 12000.0f;
    // Takes the unlock out of the save and sets up a new backend over the same contents, so that
    // Unlocked(2) can be true again only if the overlay has asked for it anew.
    const auto forgetUnlock = [&] {
        prefs.contents->entries.erase("Achievement Unlocked: A2");
        engine::PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>(prefs.contents));
    };
    for (int event = 1; event <= 3; ++event) {
        SCOPED_TRACE(event);
        forgetUnlock();
        testing_support::RaiseAsOwner(game::PlayerManager::OnScoreAchieved, Player());
        // Each event adds one more space while the panel is hidden, so after the third the label
        // is "10000" with three spaces.
        EXPECT_EQ(overlay->targetScore3->text, "10000" + std::string(static_cast<std::size_t>(event), ' '));
        EXPECT_EQ(overlay->targetScore1->text, "2500" + std::string(static_cast<std::size_t>(event), ' '));
        EXPECT_TRUE(Unlocked(2));  // asked for again each time
    }

    pressF1();
    EXPECT_TRUE(Shown(overlay->gamePlayPanel));
    forgetUnlock();
    testing_support::RaiseAsOwner(game::PlayerManager::OnScoreAchieved, Player());
    // With the panel back on screen the targets count as marked again: no fourth space is added,
    // and the unlock cleared just above is not asked for.
    EXPECT_EQ(overlay->targetScore3->text, "10000   ");
    EXPECT_FALSE(Unlocked(2));

    // Shown itself, but under a hidden parent: not shown with all its parents, so F1 shows it (again).
    overlay->gamePlayPanel->Parent()->SetActive(false);
    pressF1();
    EXPECT_TRUE(Shown(overlay->gamePlayPanel));
}

TEST_F(UICanvasManagerTest, TheResultsScreenRanksTheScoreFromTheTopTarget) {
    // The highest target reached sets both the stars and the bonus, and the bonus is that target's
    // own value. 7000 reaches 5000 but not 10000, which gives two stars and a bonus of 5000. With
    // targets 500, 300 and 100 a score of 600 reaches the third, so all three stars show and the
    // bonus is 100, not 500.
    const struct {
        const char* what;
        float t1, t2, t3;
        float score;
        bool stars[3];
        const char* bonus;
    } cases[] = {
        {"7000 with the defaults: two stars", 2500, 5000, 10000, 7000, {true, true, false}, "Time Bonus: 5000"},
        {"2499: none", 2500, 5000, 10000, 2499, {false, false, false}, "No Time Bonus!"},
        {"exactly the first target", 2500, 5000, 10000, 2500, {true, false, false}, "Time Bonus: 2500"},
        {"exactly the top target", 2500, 5000, 10000, 10000, {true, true, true}, "Time Bonus: 10000"},
        {"targets not rising: the top one reached decides", 500, 300, 100, 600, {true, true, true}, "Time Bonus: 100"},
        {"a fractional target prints its decimals", 2500, 4999.5f, 10000, 5000, {true, true, false},
         "Time Bonus: 4999.5"},
    };
    SpawnAndStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The targets go in before Finish, which reads them from the race as it settles.
        race->targetScore1 = c.t1;
        race->targetScore2 = c.t2;
        race->targetScore3 = c.t3;
        overlay->star3->SetActive(true);  // a star left over must go too
        Finish(c.score);
        EXPECT_EQ(Shown(overlay->star1), c.stars[0]);
        EXPECT_EQ(Shown(overlay->star2), c.stars[1]);
        EXPECT_EQ(Shown(overlay->star3), c.stars[2]);
        EXPECT_EQ(overlay->totalBonusText->text, c.bonus);
    }
}

TEST_F(UICanvasManagerTest, TheResultsTextsAreSetBeforeThePanelIsToldToAnimate) {
    SpawnAndStart();
    // The fraction is there for the rounding: 434.6 coins must read 435.
    Finish(7000.0f, 434.6f);
    EXPECT_TRUE(Shown(overlay->gameOverPanel));
    EXPECT_FALSE(Shown(overlay->gamePlayPanel));
    EXPECT_EQ(overlay->totalAwardText->text, "435");
    EXPECT_EQ(overlay->bestScore1->text, "1st High Score: 5000");
    EXPECT_EQ(overlay->bestScore2->text, "2nd High Score: 4350");
    EXPECT_EQ(overlay->bestScore3->text, "3rd High Score: 0");
    // The journal keeps the texts as they stood when each message went out, so labels filled in
    // too late would show up here even though the checks above pass. It also fixes the order,
    // Animate before GetNumber, and that each is sent once.
    EXPECT_EQ(messages, (std::vector<std::string>{"Animate 435 | Time Bonus: 5000 | 3rd High Score: 0",
                                                  "GetNumber 435 | Time Bonus: 5000 | 3rd High Score: 0"}));
}

TEST_F(UICanvasManagerTest, TheRewardedAdIsOfferedOnAboutOneResultsScreenInFour) {
    SpawnAndStart();
    // The fixed seed makes the run repeatable. One in four of 400 finishes is 100 offers, and the
    // bounds below leave 30 either way.
    engine::Random::Seed(7);
    int offered = 0;
    for (int i = 0; i < 400; ++i) {
        Finish(100.0f);
        // Reads the button after each finish, so a finish without an offer has to hide a button
        // left over from an earlier one, or the count would climb far past the upper bound.
        offered += Shown(overlay->rewardedAdButton) ? 1 : 0;
    }
    EXPECT_GT(offered, 70);
    EXPECT_LT(offered, 130);

    overlay->rewardedAdButton = nullptr;  // optional: the offer step is skipped
    Finish(100.0f);
    EXPECT_TRUE(Shown(overlay->gameOverPanel));
}

TEST_F(UICanvasManagerTest, ThePausePanelFollowsThePauseAndTheReplayHookSwitchesPanels) {
    SpawnAndStart();
    // Pause is a toggle: the first call opens the options panel and the second closes it.
    race->Pause();
    EXPECT_TRUE(Shown(overlay->optionsPanel));
    race->Pause();
    EXPECT_FALSE(Shown(overlay->optionsPanel));

    // The finish brings up the results panel, so that Replay has one to swap for the replay panel.
    Finish(100.0f);
    race->Replay();
    EXPECT_FALSE(Shown(overlay->gameOverPanel));
    EXPECT_TRUE(Shown(overlay->replayPanel));

    // A disabled overlay leaves the hook and the events alone.
    overlay->SetEnabled(false);
    EXPECT_FALSE(game::RaceHooks::Current().showReplayPanel);
    // The panels are set to the opposite of what Replay would leave, so a disabled overlay that
    // still reacted would be noticed.
    overlay->gameOverPanel->SetActive(true);
    overlay->replayPanel->SetActive(false);
    race->Replay();
    race->Pause();
    Finish(100.0f);
    EXPECT_TRUE(Shown(overlay->gameOverPanel));
    EXPECT_FALSE(Shown(overlay->replayPanel));
    EXPECT_FALSE(Shown(overlay->optionsPanel));
}

TEST_F(UICanvasManagerTest, EnablingAgainSubscribesOnceAndRunsOneRefreshRoutine) {
    // The overlay is already enabled here, so these counts include its own handlers and routine.
    // The checks compare with them and not with fixed numbers, which keeps other subscribers out
    // of the result.
    const std::size_t routinesBefore = runtime.Routines().RunningCount();
    const std::size_t finishHandlers = GameplayManager::OnRaceSettled.HandlerCount();
    const std::size_t scoreHandlers = game::PlayerManager::OnScoreAchieved.HandlerCount();
    overlay->SetEnabled(false);
    EXPECT_EQ(GameplayManager::OnRaceSettled.HandlerCount(), finishHandlers - 1);
    EXPECT_EQ(game::PlayerManager::OnScoreAchieved.HandlerCount(), scoreHandlers - 1);
    overlay->SetEnabled(true);
    // A second round of disabling and enabling makes a leftover visible: a handler kept on
    // disabling would push the counts above where they began.
    overlay->SetEnabled(false);
    overlay->SetEnabled(true);
    EXPECT_EQ(GameplayManager::OnRaceSettled.HandlerCount(), finishHandlers);
    EXPECT_EQ(game::PlayerManager::OnScoreAchieved.HandlerCount(), scoreHandlers);
    // The refresh runs on through a disable; enabling again replaces it rather than adding a second one.
    EXPECT_EQ(runtime.Routines().RunningCount(), routinesBefore);

    // Matching counts do not prove that the remaining routine still works, so a number is sent
    // through it to the label.
    SpawnAndStart();
    Player().totalDriftPoints = 77.0f;
    Refresh();
    EXPECT_EQ(overlay->totalPoints->text, "77");
}

}  // namespace
