#pragma once
// The games-services client the game talks to: availability, sign-in, achievements and the leaderboard.
// One backend is installed at a time: the desktop one in the game, a scripted one in tests. Results are
// delivered through callbacks on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mobile {

/// Status codes shared by every call's result (the services' common numbering).
enum StatusCode : int {
    kSuccess = 0,
    kServiceMissing = 1,
    kSignInRequired = 4,
    kInternalError = 8,
    kDeveloperError = 10,
    kCanceled = 16,
};
/// The code's name as logs show it, e.g. "SIGN_IN_REQUIRED" for 4.
std::string StatusCodeName(int code);

struct ServiceResult {
    bool success = false;
    int statusCode = kInternalError;
    std::string errorMessage;  ///< the full message, empty on success

    static ServiceResult Ok() { return {true, kSuccess, {}}; }
    static ServiceResult Failed(int code, std::string message) { return {false, code, std::move(message)}; }
};

struct PlayerAccount {
    std::string id;
    std::string displayName;
    std::string email;
};

class GamesServices {
public:
    using Callback = std::function<void(const ServiceResult&)>;
    virtual ~GamesServices() = default;

    /// kSuccess when the services can be used on this device.
    virtual int CheckAvailability() = 0;
    /// Tries to make the services usable (an update, a settings screen); reports how it went.
    virtual void MakeAvailable(Callback done) = 0;

    /// The account that signed in last and is still signed in, if any.
    virtual std::optional<PlayerAccount> LastSignedInAccount() const = 0;
    /// Signs in without showing anything; fails with kSignInRequired when the player must be asked.
    virtual void SignInSilently(Callback done) = 0;
    /// Signs in through the services' own screen.
    virtual void SignInInteractively(Callback done) = 0;

    /// Unlocks an achievement for the signed-in player; the result is not reported.
    virtual void UnlockAchievement(const std::string& achievementId) = 0;
    /// Submits a score to a leaderboard for the signed-in player. True when the services took it; false when
    /// nobody is signed in or the services refused it (the desktop's save refusing the write).
    virtual bool SubmitScore(const std::string& leaderboardId, std::int64_t score, const std::string& scoreTag) = 0;
    /// Opens the services' screen of all leaderboards, or of the achievements.
    virtual void ShowLeaderboards(Callback done) = 0;
    virtual void ShowAchievements(Callback done) = 0;

    /// The installed backend, or nullptr when the game runs without one.
    static GamesServices* Current();
    /// Installs a backend (nullptr removes it) and returns the one it replaces.
    static std::unique_ptr<GamesServices> Install(std::unique_ptr<GamesServices> backend);
};

}  // namespace mobile
