// The leaderboard and the achievements as a player reaches them: the garage entrance's two buttons by mouse,
// keyboard, pad and finger, and the results screen's way to the board, with the desktop's services and panels
// started as the game starts them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/services/AchievementsPanel.h"
#include "content/services/LeaderboardPanel.h"
#include "content/services/PlatformServices.h"
#include "engine/core/Resources.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiFrame.h"
#include "engine/ui/UiSystem.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MenuNavigator.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/mobile/GamesServices.h"
#include "tests/support/CatalogueScenes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MenuClicks.h"
#include "tests/support/RuntimeFixture.h"
#include "tests/support/TempDir.h"

namespace {

using engine::InputSimulator;
using engine::Key;
using engine::PadButton;
using engine::SceneObject;

class ServiceScreensReachTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        ASSERT_TRUE(engine::PreferenceStore::Open(save));
        // No ad comes up over the screens the test clicks.
        content::PlatformServiceSettings settings;
        settings.primaryAds.fillRate = 0.0;
        settings.secondaryAds.fillRate = 0.0;
        content::StartPlatformServices(runtime, save, settings);
        input = std::make_unique<engine::InputSystem>(runtime);
        runtime.LoadScene(1);
        StepSeconds(3.1);  // signed in, and the start's submission made
        ASSERT_TRUE(mobile::GamesServices::Current()->LastSignedInAccount());
        leaderboard = runtime.PersistentScene().FindActiveComponent<content::LeaderboardPanel>();
        achievements = runtime.PersistentScene().FindActiveComponent<content::AchievementsPanel>();
        ASSERT_TRUE(leaderboard && achievements);
    }
    void TearDown() override {
        mobile::AdsClient::Install(mobile::AdNetwork::Primary, nullptr);
        mobile::AdsClient::Install(mobile::AdNetwork::Secondary, nullptr);
        mobile::GamesServices::Install(nullptr);
    }

    SceneObject* Find(const std::string& path, const char* root = "Menu Screen") {
        return testing_support::FindByPath(runtime, path, root);
    }
    void Click(const std::string& path, const char* root = "Menu Screen") {
        testing_support::ClickMiddle(runtime, Find(path, root), path, [this] { StepFrames(1); });
    }
    void Tap(Key key) {
        InputSimulator::KeyTap(key);
        StepFrames(1);
    }
    void Press(PadButton button) {
        InputSimulator::PadButtonDown(0, button);
        StepFrames(1);
        InputSimulator::PadButtonUp(0, button);
        StepFrames(1);
    }
    /// Moves the screen's focus with `step` until it rests on `path`.
    void FocusOn(const std::string& path, const std::function<void()>& step, const char* root = "Menu Screen") {
        auto* navigator = runtime.ActiveScene().FindRoot(root)->FindComponent<game::MenuNavigator>();
        const engine::Selectable* wanted = Find(path, root)->FindComponent<engine::Selectable>();
        for (int i = 0; i < 20 && navigator->Focused() != wanted; ++i) step();
        ASSERT_EQ(navigator->Focused(), wanted) << path;
    }
    bool LeaderboardOpen() const { return leaderboard->panel->ActiveSelf(); }
    bool AchievementsOpen() const { return achievements->panel->ActiveSelf(); }
    void CloseBoth() {
        leaderboard->Close();
        achievements->Close();
        StepFrames(1);
    }

    testing_support::LogCapture log;
    testing_support::TempDir dir;
    std::filesystem::path save = dir / "prefs.sqlite";
    testing_support::CatalogueScenes scenes;
    engine::PhysicsWorld physics{runtime};
    std::unique_ptr<engine::InputSystem> input;
    engine::UiSystem ui{runtime};
    content::LeaderboardPanel* leaderboard = nullptr;
    content::AchievementsPanel* achievements = nullptr;
};

TEST_F(ServiceScreensReachTest, TheEntranceOpensTheLeaderboardAndTheAchievementsByMouseKeyboardPadAndFinger) {
    ASSERT_FALSE(LeaderboardOpen() || AchievementsOpen());
    Click("Entrance/Leaderboard");
    EXPECT_TRUE(LeaderboardOpen());
    EXPECT_FALSE(AchievementsOpen());
    CloseBoth();
    Click("Entrance/Achievements");
    EXPECT_TRUE(AchievementsOpen());
    EXPECT_FALSE(LeaderboardOpen());
    CloseBoth();

    // The keys work the open card, not the garage behind it: Enter presses its CLOSE, and Escape or B close it.
    Tap(Key::Return);  // shows the focus, on PLAY
    FocusOn("Entrance/Leaderboard", [this] { Tap(Key::Right); });
    Tap(Key::Return);
    EXPECT_TRUE(LeaderboardOpen()) << "by the keyboard";
    Tap(Key::Right);
    Tap(Key::Return);
    Tap(Key::Return);
    EXPECT_FALSE(LeaderboardOpen()) << "closed by Enter on its CLOSE";
    EXPECT_TRUE(game::MainMenuManager::Instance()->entranceMenu->ActiveSelf()) << "no garage button was pressed";
    Tap(Key::Return);
    FocusOn("Entrance/Leaderboard", [this] { Tap(Key::Right); });
    Tap(Key::Return);
    ASSERT_TRUE(LeaderboardOpen());
    Tap(Key::Escape);
    EXPECT_FALSE(LeaderboardOpen()) << "closed by Escape";

    Press(PadButton::A);
    FocusOn("Entrance/Achievements", [this] { Press(PadButton::DPadRight); });
    Press(PadButton::A);
    EXPECT_TRUE(AchievementsOpen()) << "by the pad";
    Press(PadButton::B);
    EXPECT_FALSE(AchievementsOpen()) << "closed by B";
    EXPECT_TRUE(game::MainMenuManager::Instance()->entranceMenu->ActiveSelf());

    const engine::UiFrame frame = engine::UiFrame::Build(runtime, engine::Input::ScreenSize());
    const engine::Vec2 board = frame.Find(Find("Entrance/Leaderboard"))->PixelRect().Center();
    InputSimulator::FingerDown(1, board);
    StepFrames(1);
    InputSimulator::FingerUp(1, board);
    StepFrames(1);
    EXPECT_TRUE(LeaderboardOpen()) << "by a finger";
    EXPECT_TRUE(game::MainMenuManager::Instance()->entranceMenu->ActiveSelf()) << "the garage stays where it was";
}

// The race's best goes to the board as it finishes, and the results screen opens the board that shows it.
TEST_F(ServiceScreensReachTest, TheResultsScreenOpensTheBoardWithTheBestJustRaced) {
    Click("Entrance/Play");
    Click("Car Select/Select");
    Click("Mode Select/Offline");
    Click("Track Select/Race");
    StepFrames(3);
    game::GameplayManager* race = game::GameplayManager::Instance();
    ASSERT_NE(race, nullptr);
    for (int i = 0; i < 20 * 60 && !race->raceStarted; ++i) StepFrames(1);
    ASSERT_TRUE(race->raceStarted);
    // A drift the bot would take a lap for: the points banked by the time the race ends.
    game::PlayerManager* scoring = runtime.ActiveScene().FindActiveComponent<game::PlayerManager>();
    ASSERT_NE(scoring, nullptr);
    scoring->totalDriftPoints = 6420.0f;
    race->FinishRace();
    StepSeconds(3.0);  // the results slide in
    ASSERT_EQ(engine::PreferenceStore::GetInt("BestScore"), 6420);

    Click("Results Panel/Card/Buttons/Leaderboard", "Race Screen");
    ASSERT_TRUE(LeaderboardOpen());
    ASSERT_TRUE(leaderboard->rows[0].row->ActiveSelf());
    EXPECT_EQ(leaderboard->rows[0].score->text, "6420");
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 2) << "the results stay behind the board";
}

}  // namespace
