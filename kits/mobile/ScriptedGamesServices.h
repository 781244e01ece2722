#pragma once
// A games-services backend for tests: answers as scripted and records what the game asked of it.

#include <vector>

#include "kits/mobile/GamesServices.h"

namespace mobile {

class ScriptedGamesServices final : public GamesServices {
public:
    struct SubmittedScore {
        std::string leaderboardId;
        std::int64_t score = 0;
        std::string scoreTag;
    };

    // The script.
    int availability = kSuccess;
    ServiceResult makeAvailableResult = ServiceResult::Ok();
    ServiceResult silentResult = ServiceResult::Failed(kSignInRequired, "Sign in required");
    ServiceResult interactiveResult = ServiceResult::Ok();
    ServiceResult screenResult = ServiceResult::Ok();
    std::optional<PlayerAccount> account;       ///< the signed-in account; a successful sign-in sets one
    bool deferCallbacks = false;                ///< hold callbacks until DeliverPending, as a slow service would
    bool refuseScores = false;                  ///< SubmitScore answers false, as a save refusing the write would

    // What the game did.
    std::vector<std::string> unlocked;
    std::vector<SubmittedScore> submitted;
    int silentAttempts = 0;
    int interactiveAttempts = 0;
    int screensShown = 0;

    void DeliverPending();

    int CheckAvailability() override { return availability; }
    void MakeAvailable(Callback done) override;
    std::optional<PlayerAccount> LastSignedInAccount() const override { return account; }
    void SignInSilently(Callback done) override;
    void SignInInteractively(Callback done) override;
    void UnlockAchievement(const std::string& achievementId) override { unlocked.push_back(achievementId); }
    bool SubmitScore(const std::string& leaderboardId, std::int64_t score, const std::string& scoreTag) override {
        submitted.push_back({leaderboardId, score, scoreTag});
        return !refuseScores;
    }
    void ShowLeaderboards(Callback done) override;
    void ShowAchievements(Callback done) override;

private:
    void Answer(Callback done, ServiceResult result, bool signsIn);
    std::vector<std::function<void()>> pending;
};

}  // namespace mobile
