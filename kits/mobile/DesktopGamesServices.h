#pragma once
// The games services of a desktop computer: the player signs in as the computer's user, and the unlocked
// achievements and submitted scores are kept in tables of their own inside the save file.

#include <filesystem>

#include "kits/mobile/GamesServices.h"

struct sqlite3;

namespace mobile {

class DesktopGamesServices final : public GamesServices {
public:
    /// Opens (and creates) the service tables in the save file at savePath; the services report themselves
    /// unavailable when it cannot be opened.
    explicit DesktopGamesServices(const std::filesystem::path& savePath);
    ~DesktopGamesServices() override;
    DesktopGamesServices(const DesktopGamesServices&) = delete;
    DesktopGamesServices& operator=(const DesktopGamesServices&) = delete;

    int CheckAvailability() override;
    void MakeAvailable(Callback done) override;
    std::optional<PlayerAccount> LastSignedInAccount() const override;
    void SignInSilently(Callback done) override;
    void SignInInteractively(Callback done) override;
    void UnlockAchievement(const std::string& achievementId) override;
    void SubmitScore(const std::string& leaderboardId, std::int64_t score, const std::string& scoreTag) override;
    void ShowLeaderboards(Callback done) override;
    void ShowAchievements(Callback done) override;

    /// Ids unlocked on this computer, in unlock order.
    std::vector<std::string> UnlockedAchievements() const;
    /// The best score submitted to a leaderboard, if any.
    std::optional<std::int64_t> BestScore(const std::string& leaderboardId) const;

private:
    bool Execute(const char* sql, std::initializer_list<std::string> text, std::optional<std::int64_t> number = {}) const;
    sqlite3* db = nullptr;
};

}  // namespace mobile
