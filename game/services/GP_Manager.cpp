/*
 * Runs the sign-in as a chain of callbacks and sends the stored best score to the leaderboard.
 * From the first frame, control passes through the availability check, a repair attempt if that
 * fails, and SilentConnect to SignInAnswered, which ends the chain or moves on to
 * InteractiveConnect. SubmitBestScore is reached after a delay from the start and from a
 * successful sign-in, and at once when a best score is raised. It tests the sign-in state itself,
 * so these triggers need no order among themselves.
 */
#include "game/services/GP_Manager.h"

#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/StoredKeys.h"
#include "game/race/GameplayManager.h"

namespace game {
namespace {

constexpr std::string_view kTag = "services";

/// Runs `answer` on the manager if it still exists when the services reply.
template <class Answer>
mobile::GamesServices::Callback WhileAlive(GP_Manager& manager, Answer answer) {
    // The lambda holds a handle instead of a reference, because a reply may arrive after the
    // manager was destroyed.
    return [self = engine::Handle<GP_Manager>(manager), answer](const mobile::ServiceResult& result) {
        if (GP_Manager* live = self.Get()) answer(*live, result);
    };
}

}  // namespace

void GP_Manager::OnFirstFrame() {
    if (mobile::GamesServices* services = mobile::GamesServices::Current()) {
        if (services->CheckAvailability() != mobile::kSuccess) {
            engine::Log::Info(kTag, "Games services not avaliable on current device, trying to resolve...");
            services->MakeAvailable(WhileAlive(*this, [](GP_Manager& self, const mobile::ServiceResult& result) {
                if (result.success)
                    self.SilentConnect();
                else
                    engine::Log::Info(kTag, "Games services not avaliable on current device after trying to resolving...");
            }));
        } else {
            SilentConnect();
        }
    }
    // Does not wait for the sign-in: whether the player is signed in is tested only when the delay
    // ends. If a sign-in succeeds 1 s after the start, its own routine runs too, so submissions
    // can come at about 3 s and 4 s.
    StartRoutine(SubmitScore());
}

void GP_Manager::SilentConnect() {
    mobile::GamesServices* services = mobile::GamesServices::Current();
    if (!services) return;
    engine::Log::Info(kTag, "SignInNoSilent Start ");
    services->SignInSilently(WhileAlive(
        *this, [](GP_Manager& self, const mobile::ServiceResult& result) { self.SignInAnswered(result, true); }));
}

void GP_Manager::InteractiveConnect() {
    mobile::GamesServices* services = mobile::GamesServices::Current();
    if (!services) return;
    engine::Log::Info(kTag, "Starting the default Sign in flow");
    services->SignInInteractively(WhileAlive(
        *this, [](GP_Manager& self, const mobile::ServiceResult& result) { self.SignInAnswered(result, false); }));
}

// The silent flag tells which attempt is being answered. Without it, an interactive attempt
// answered with kSignInRequired would open the interactive flow again and again.
void GP_Manager::SignInAnswered(const mobile::ServiceResult& result, bool silent) {
    engine::Log::Info(kTag, "Sign In StatusCode: " + mobile::StatusCodeName(result.statusCode));
    if (result.success) {
        engine::Log::Info(kTag, "SignIn Succeeded");
        StartRoutine(SubmitScore());
        return;
    }
    engine::Log::Info(kTag, "SignIn filed: " + result.errorMessage);
    // Only the silent attempt steps on to the services' screen, and only when they say the player must be asked.
    if (silent && result.statusCode == mobile::kSignInRequired) InteractiveConnect();
}

void GP_Manager::OnEnable() {
    // The raised value is ignored because SubmitBestScore reads the stored one. The handler
    // captures this, so the connection must be dropped in OnDisable.
    bestScoreRaised = GameplayManager::OnBestScoreRaised.Connect([this](std::int32_t) { SubmitBestScore(); });
}

void GP_Manager::OnDisable() { bestScoreRaised.Disconnect(); }

engine::Routine GP_Manager::SubmitScore() {
    co_await engine::WaitSeconds(kSubmitDelay);
    SubmitBestScore();
}

void GP_Manager::SubmitBestScore() {
    if (!KestrowAPI::isSignedIn()) return;
    // Read at the moment of sending, so a best score stored during the delay is the one submitted.
    const std::int32_t score = keys::Get(keys::BestScore);
    if (mobile::GamesServices::Current()->SubmitScore(kLeaderboardId, score, ""))
        engine::Log::Info(kTag, "Score " + std::to_string(score) + " Submited for " + kLeaderboardName);
    else
        engine::Log::Warning(kTag, "Score " + std::to_string(score) + " could not be submitted to " + kLeaderboardName +
                                       ": the games services refused it");
}

void GP_Manager::ShowLeaderBoardsUI() {
    if (!KestrowAPI::isSignedIn()) return;
    mobile::GamesServices::Current()->ShowLeaderboards([](const mobile::ServiceResult& result) {
        if (!result.success) engine::Log::Info(kTag, "Failed to Get leaderboards Intent " + result.errorMessage);
    });
}

void GP_Manager::ShowAchievementsUI() {
    if (!KestrowAPI::isSignedIn()) return;
    mobile::GamesServices::Current()->ShowAchievements([](const mobile::ServiceResult& result) {
        if (!result.success) engine::Log::Info(kTag, "Failed to Get Achievements Intent " + result.errorMessage);
    });
}

}  // namespace game
