#pragma once
// The one place that changes the coin balance and unlocks achievements. It keeps nothing in memory: the
// balance is the stored "Currency", and each unlocked achievement is a stored mark of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/RuntimeLocal.h"
#include "game/catalog/Achievements.h"

namespace game {

class KestrowAPI {
public:
    KestrowAPI() = delete;

    /// Raised after every balance change with the signed change (positive for earnings, negative for spending),
    /// once the store holds the new balance.
    static inline engine::RuntimeEvent<KestrowAPI, std::int32_t> OnPlayerCoinsChanged;

    /// The stored balance, 0 when none.
    static std::int32_t GetCurrency();
    /// Adds to the balance; callers decide what may be afforded, so nothing is checked here.
    static void AddCurrency(std::int32_t add);
    /// Takes from the balance; a purchase larger than the balance leaves it negative.
    static void ConsumeCurrency(std::int32_t consume);

    /// Unlocks once: the first call logs, shows the pop-up, stores the mark and tells the games services when
    /// the player is signed in; every later call for the same achievement does nothing at all.
    static void UnlockAchievement(const Achievement& entry);
    /// The same; `value` is not used.
    static void UnlockAchievement(const Achievement& entry, int value);
    /// Unlocks the catalogue entry at `index`; an index the catalogue does not have is logged and ignored.
    static void UnlockAchievementAt(std::size_t index);
    /// Start-up sweep: unlocks every entry whose name alone is a stored key.
    static void CheckAllAchievements();

    /// True when the games services report a signed-in account.
    static bool isSignedIn();

    /// The ownership keys present: "<car>Owned" for catalogue cars, "OwnedColor0".."9", "OwnedWheel0".."49".
    static std::vector<std::string> GetUnlockedVehicles();
    static std::vector<std::string> GetUnlockedPaints();
    static std::vector<std::string> GetUnlockedWheels();

private:
    static void ChangeCurrency(std::int32_t change);
    /// Hook for a portal that keeps its own copy of the balance; the desktop game has none.
    static void UpdateVelmoraCurrency(std::int32_t value);
};

}  // namespace game
