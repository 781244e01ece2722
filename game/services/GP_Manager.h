#pragma once
// Connects the game to the games services: makes sure they are usable, signs the player in (silently first,
// through the services' own screen when they ask for it), submits the stored best score to the drift-score
// leaderboard (at start, after a sign-in and when a finish raises it), and opens the leaderboard and achievement
// screens for the menu's buttons.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "kits/mobile/GamesServices.h"

namespace game {

class GP_Manager : public engine::Component {
public:
    /// The games services' id of the drift-score leaderboard.
    static constexpr const char* kLeaderboardId = "LB_DRIFT_SCORE_001";
    /// Its resource name, as the log names it.
    static constexpr const char* kLeaderboardName = "leaderboard_drift_score";
    /// (s, scaled) from a start or a sign-in to the score submission.
    static constexpr double kSubmitDelay = 3.0;

    /// After kSubmitDelay, submits "BestScore" (0 when none) if the player is signed in.
    engine::Routine SubmitScore();
    /// Submits "BestScore" now if the player is signed in; a finish that raised it does so, so the board shows
    /// the new best right after the race (and a headless race, which ends with its finish, submits it too).
    void SubmitBestScore();
    /// Open the services' screens; nothing happens while the player is signed out.
    void ShowLeaderBoardsUI();
    void ShowAchievementsUI();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFirstFrame() override;

private:
    void SilentConnect();
    void InteractiveConnect();
    /// Logs the answer of a sign-in; success starts a submission, and a silent sign-in that needs the player
    /// moves on to the interactive one.
    void SignInAnswered(const mobile::ServiceResult& result, bool silent);

    engine::Connection bestScoreRaised;
};

}  // namespace game
