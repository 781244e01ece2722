#pragma once
// The games services of a desktop computer: the player signs in under a local profile (the computer's user
// name unless another is given, with the player key room servers hold its names for: PlayerKey.h), and the
// unlocked achievements and submitted scores are kept in tables of their own inside the save file. Answers come
// a moment after the request, on a later frame, as a service's would.

#include <filesystem>
#include <memory>

#include "engine/core/RuntimeSystem.h"
#include "kits/mobile/DelayedAnswers.h"
#include "kits/mobile/GamesServices.h"
#include "kits/mobile/LocalLeaderboard.h"
#include "kits/mobile/SaveTables.h"

namespace mobile {

struct UnlockedAchievement {
    std::string id;
    std::string unlockedAt;  ///< UTC, "yyyy-mm-ddThh:mm:ssZ"
};

class DesktopGamesServices final : public GamesServices, public engine::RuntimeSystem {
public:
    /// (s, real time) from a request to its answer.
    static constexpr double kAnswerDelay = 0.2;

    /// Opens (and creates) the service tables in the save file at savePath; the services report themselves
    /// unavailable when it cannot be opened. `playerName` names the profile made at the first sign-in; empty
    /// takes the computer's user name.
    DesktopGamesServices(engine::Runtime& runtime, const std::filesystem::path& savePath, std::string playerName = {});

    int CheckAvailability() override;
    void MakeAvailable(Callback done) override;
    std::optional<PlayerAccount> LastSignedInAccount() const override;
    void SignInSilently(Callback done) override;
    void SignInInteractively(Callback done) override;
    void UnlockAchievement(const std::string& achievementId) override;
    bool SubmitScore(const std::string& leaderboardId, std::int64_t score, const std::string& scoreTag) override;
    void ShowLeaderboards(Callback done) override;
    void ShowAchievements(Callback done) override;

    /// Ids unlocked on this computer, in unlock order, with their dates.
    std::vector<UnlockedAchievement> UnlockedAchievements() const;
    /// Each player's best on a leaderboard, best first.
    std::vector<LeaderboardEntry> Ranking(const std::string& leaderboardId) const;

    /// Delivers the answers that are due, by the frame's real time.
    void LateFrame() override;
    /// The same for `seconds` of real time.
    void Advance(double seconds) { answers.Advance(seconds); }

    /// Opens the panels of the game instead of the services' own screens, which a desktop does not have.
    std::function<void()> leaderboardScreen;
    std::function<void()> achievementsScreen;
    /// Hears every score submitted for the signed-in player, after this computer's board took it (the shared
    /// board of a room server follows the local one through it).
    std::function<void(const std::string& leaderboardId, std::int64_t score, const PlayerAccount& player)> scoreSubmitted;

private:
    void Answer(Callback done, ServiceResult result);
    /// Scores kept before the board had a row per player belong to the one account of the save.
    void MoveOldScores();

    std::unique_ptr<SaveTables> tables;
    std::unique_ptr<LocalLeaderboard> leaderboard;
    std::string playerName;
    DelayedAnswers answers;
};

}  // namespace mobile
