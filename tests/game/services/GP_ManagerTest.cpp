#include "game/services/GP_Manager.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/race/GameplayManager.h"
#include "kits/mobile/ScriptedGamesServices.h"
#include "tests/support/EventRaiser.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using mobile::ServiceResult;

class GP_ManagerTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        auto scripted = std::make_unique<mobile::ScriptedGamesServices>();
        services = scripted.get();
        mobile::GamesServices::Install(std::move(scripted));
    }
    void TearDown() override { mobile::GamesServices::Install(nullptr); }

    game::GP_Manager& Start() {
        auto& manager = Create("Games Services").AddComponent<game::GP_Manager>();
        StepFrames(1);
        return manager;
    }
    /// The manager's own lines, in order.
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const engine::LogLine& line : engine::Log::Lines())
            if (line.tag == "services") lines.push_back(line.message);
        return lines;
    }
    std::vector<std::int64_t> Scores() const {
        std::vector<std::int64_t> scores;
        for (const auto& s : services->submitted) {
            EXPECT_EQ(s.leaderboardId, game::GP_Manager::kLeaderboardId);
            EXPECT_EQ(s.scoreTag, "");
            scores.push_back(s.score);
        }
        return scores;
    }

    testing_support::MemoryPrefs prefs;
    testing_support::LogCapture log;
    mobile::ScriptedGamesServices* services = nullptr;
};

struct SignInCase {
    const char* what;
    int availability = mobile::kSuccess;                   ///< of the services on the device
    ServiceResult makeAvailable = ServiceResult::Ok();     ///< the answer to making them available
    ServiceResult silent = ServiceResult::Ok();            ///< the answer to the silent sign-in
    ServiceResult interactive = ServiceResult::Ok();       ///< the answer to the services' own screen
    std::vector<std::string> lines{};                      ///< logged once every answer is in
    int interactiveAttempts = 0;                           ///< times the services' screen was shown
    bool signedIn = false;
};

const ServiceResult kOk = ServiceResult::Ok();
const ServiceResult kRequired = ServiceResult::Failed(mobile::kSignInRequired, "Sign in required");
const ServiceResult kInternal = ServiceResult::Failed(mobile::kInternalError, "Internal error");
const ServiceResult kCanceled = ServiceResult::Failed(mobile::kCanceled, "The player closed the screen");
const ServiceResult kMissing = ServiceResult::Failed(mobile::kServiceMissing, "Nothing to update");

const SignInCase kSignInCases[] = {
    // A returning player: the silent sign-in succeeds and the interactive one is never needed.
    {.what = "silent success",
     .silent = kOk,
     .lines = {"SignInNoSilent Start ", "Sign In StatusCode: SUCCESS", "SignIn Succeeded"},
     .interactiveAttempts = 0,
     .signedIn = true},
    // A first start: the services ask for the player, so their screen is shown, and it signs in.
    {.what = "silent needs the player",
     .silent = kRequired,
     .interactive = kOk,
     .lines = {"SignInNoSilent Start ", "Sign In StatusCode: SIGN_IN_REQUIRED", "SignIn filed: Sign in required",
               "Starting the default Sign in flow", "Sign In StatusCode: SUCCESS", "SignIn Succeeded"},
     .interactiveAttempts = 1,
     .signedIn = true},
    // Any other silent failure ends the attempt: no screen.
    {.what = "silent fails otherwise",
     .silent = kInternal,
     .lines = {"SignInNoSilent Start ", "Sign In StatusCode: INTERNAL_ERROR", "SignIn filed: Internal error"},
     .interactiveAttempts = 0,
     .signedIn = false},
    // The player closes the services' screen: logged, and the game goes on signed out.
    {.what = "interactive canceled",
     .silent = kRequired,
     .interactive = kCanceled,
     .lines = {"SignInNoSilent Start ", "Sign In StatusCode: SIGN_IN_REQUIRED", "SignIn filed: Sign in required",
               "Starting the default Sign in flow", "Sign In StatusCode: CANCELED",
               "SignIn filed: The player closed the screen"},
     .interactiveAttempts = 1,
     .signedIn = false},
    // Unavailable, then made available: the silent sign-in follows.
    {.what = "resolved",
     .availability = mobile::kServiceMissing,
     .makeAvailable = kOk,
     .silent = kOk,
     .lines = {"Games services not avaliable on current device, trying to resolve...", "SignInNoSilent Start ",
               "Sign In StatusCode: SUCCESS", "SignIn Succeeded"},
     .interactiveAttempts = 0,
     .signedIn = true},
    // Unavailable for good: two lines, no sign-in at all.
    {.what = "unavailable",
     .availability = mobile::kServiceMissing,
     .makeAvailable = kMissing,
     .lines = {"Games services not avaliable on current device, trying to resolve...",
               "Games services not avaliable on current device after trying to resolving..."},
     .interactiveAttempts = 0,
     .signedIn = false},
};

TEST_F(GP_ManagerTest, SignInSequences) {
    for (const SignInCase& c : kSignInCases) {
        engine::Log::ClearMemory();
        auto fresh = std::make_unique<mobile::ScriptedGamesServices>();
        services = fresh.get();
        mobile::GamesServices::Install(std::move(fresh));
        services->availability = c.availability;
        services->makeAvailableResult = c.makeAvailable;
        services->silentResult = c.silent;
        services->interactiveResult = c.interactive;

        game::GP_Manager& manager = Start();
        EXPECT_EQ(Lines(), c.lines) << c.what;
        EXPECT_EQ(services->interactiveAttempts, c.interactiveAttempts) << c.what;
        EXPECT_EQ(services->account.has_value(), c.signedIn) << c.what;
        runtime.DestroyNow(manager.Object());
    }
}

// A sign-in that answers at once submits twice: from the start-up routine and from the sign-in's own, both
// three seconds after the start. With no best score stored, 0 is submitted.
TEST_F(GP_ManagerTest, AQuickSilentSignInSubmitsTheBestScoreTwice) {
    services->silentResult = kOk;
    Start();
    StepSeconds(2.9);
    EXPECT_TRUE(Scores().empty());
    StepSeconds(0.2);
    EXPECT_EQ(Scores(), (std::vector<std::int64_t>{0, 0}));
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Score 0 Submited for leaderboard_drift_score"), 2);
}

// A submission the services refuse (the desktop's save refusing the write) is logged as refused, never as
// submitted; one they take keeps the game's own line.
TEST_F(GP_ManagerTest, ARefusedSubmissionIsLoggedAsRefused) {
    engine::PreferenceStore::SetInt("BestScore", 4200);
    services->silentResult = kOk;
    services->refuseScores = true;
    game::GP_Manager& manager = Start();
    StepSeconds(3.1);
    ASSERT_EQ(Scores(), (std::vector<std::int64_t>{4200, 4200}));  // from the start and from the sign-in
    EXPECT_FALSE(engine::Log::Contains("Submited"));
    const std::string refused =
        "Score 4200 could not be submitted to leaderboard_drift_score: the games services refused it";
    EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Warning), (std::vector<std::string>{refused, refused}));

    services->refuseScores = false;
    manager.StartRoutine(manager.SubmitScore());
    StepSeconds(3.1);
    EXPECT_TRUE(engine::Log::Contains("Score 4200 Submited for leaderboard_drift_score"));
}

// A finish that raised the stored best score submits it at once, so the board shows it right after the race;
// signed out, nothing goes anywhere.
TEST_F(GP_ManagerTest, AFinishThatRaisesTheBestScoreSubmitsItAtOnce) {
    services->silentResult = kOk;
    game::GP_Manager& manager = Start();
    StepSeconds(3.1);
    ASSERT_EQ(Scores(), (std::vector<std::int64_t>{0, 0}));  // the start's and the sign-in's

    engine::PreferenceStore::SetInt("BestScore", 7300);
    testing_support::RaiseAsOwner(game::GameplayManager::OnBestScoreRaised, 7300);
    EXPECT_EQ(Scores(), (std::vector<std::int64_t>{0, 0, 7300}));
    EXPECT_TRUE(engine::Log::Contains("Score 7300 Submited for leaderboard_drift_score"));

    services->account.reset();  // signed out
    testing_support::RaiseAsOwner(game::GameplayManager::OnBestScoreRaised, 7300);
    EXPECT_EQ(Scores().size(), 3u);
    runtime.DestroyNow(manager.Object());  // and a manager that is gone no longer listens
    services->account = mobile::PlayerAccount{};
    testing_support::RaiseAsOwner(game::GameplayManager::OnBestScoreRaised, 7300);
    EXPECT_EQ(Scores().size(), 3u);
}

// The interactive sign-in ends after the start-up routine looked: only the sign-in's routine submits, three
// seconds after the sign-in, and it submits the best score stored by then.
TEST_F(GP_ManagerTest, ASlowInteractiveSignInSubmitsThreeSecondsAfterItSucceeds) {
    engine::PreferenceStore::SetInt("BestScore", 4200);
    services->deferCallbacks = true;
    Start();
    services->DeliverPending();  // silent: sign-in required; the screen opens and waits for the player
    StepSeconds(5.0);
    EXPECT_TRUE(Scores().empty()) << "the start-up routine found the player signed out";
    engine::PreferenceStore::SetInt("BestScore", 5100);
    services->DeliverPending();  // the player signed in
    StepSeconds(2.9);
    EXPECT_TRUE(Scores().empty());
    StepSeconds(0.2);
    EXPECT_EQ(Scores(), std::vector<std::int64_t>{5100});
}

// A manager gone before the services answer is not called back.
TEST_F(GP_ManagerTest, AnAnswerAfterTheManagerWentIsDropped) {
    services->deferCallbacks = true;
    game::GP_Manager& manager = Start();
    runtime.DestroyNow(manager.Object());
    services->DeliverPending();
    EXPECT_EQ(services->interactiveAttempts, 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"SignInNoSilent Start "});
}

TEST_F(GP_ManagerTest, ScreensOpenOnlyWhenSignedInAndFailuresAreLogged) {
    services->silentResult = kInternal;
    game::GP_Manager& manager = Start();
    manager.ShowLeaderBoardsUI();
    manager.ShowAchievementsUI();
    EXPECT_EQ(services->screensShown, 0);

    services->account = mobile::PlayerAccount{"id", "Driver", ""};
    services->screenResult = ServiceResult::Failed(mobile::kDeveloperError, "No screen here");
    manager.ShowLeaderBoardsUI();
    manager.ShowAchievementsUI();
    EXPECT_EQ(services->screensShown, 2);
    EXPECT_TRUE(engine::Log::Contains("Failed to Get leaderboards Intent No screen here"));
    EXPECT_TRUE(engine::Log::Contains("Failed to Get Achievements Intent No screen here"));
}

}  // namespace
