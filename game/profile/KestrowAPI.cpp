#include "game/profile/KestrowAPI.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/profile/StoredKeys.h"
#include "game/shared/InfoDisplayer.h"
#include "game/catalog/PlayerCars.h"
#include "kits/mobile/GamesServices.h"

namespace game {
namespace {

constexpr std::string_view kTag = "economy";
constexpr int kPaintSlots = 10;
constexpr int kWheelSlots = 50;

std::vector<std::string> PresentKeys(keys::ComposedKey<bool> (*keyOf)(std::int64_t), int count) {
    std::vector<std::string> present;
    for (int i = 0; i < count; ++i) {
        keys::ComposedKey<bool> key = keyOf(i);
        if (keys::Has(key)) present.push_back(std::move(key.name));
    }
    return present;
}

}  // namespace

std::int32_t KestrowAPI::GetCurrency() { return keys::Get(keys::Currency); }

void KestrowAPI::AddCurrency(std::int32_t add) { ChangeCurrency(add); }

void KestrowAPI::ConsumeCurrency(std::int32_t consume) { ChangeCurrency(-consume); }

void KestrowAPI::ChangeCurrency(std::int32_t change) {
    {
        // Read and written under the save's lock: another game process on the same save may have paid or spent
        // since this one loaded it. Inside the finish's batch this joins it.
        engine::PreferenceStore::Batch batch;
        // The stored balance is 32 bits: a sum beyond it stays at the limit instead of wrapping to the other sign.
        const std::int64_t sum = std::int64_t{GetCurrency()} + change;
        const auto balance = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        keys::Set(keys::Currency, balance);
        // Told once the balance is stored: inside the finish's batch, when that commits; never when it rolls back.
        engine::PreferenceStore::AfterCommit([change] {
            if (OnPlayerCoinsChanged.HasHandlers()) OnPlayerCoinsChanged.Raise(change);
        });
        batch.Commit();
    }
}

void KestrowAPI::UnlockAchievement(const Achievement& entry) {
    const keys::ComposedKey<bool> mark = keys::AchievementUnlocked(entry.achievementName);
    if (keys::Has(mark)) return;
    engine::Log::Info(kTag, mark.name);
    if (InfoDisplayer* popup = InfoDisplayer::Instance())
        popup->ShowInfo("Achievement Unlocked!", entry.achievementName, InfoType::Rewarded);
    keys::Set(mark, true);
    if (isSignedIn()) mobile::GamesServices::Current()->UnlockAchievement(entry.achievementIDGP);
}

void KestrowAPI::UnlockAchievement(const Achievement& entry, int /*value*/) { UnlockAchievement(entry); }

void KestrowAPI::UnlockAchievementAt(std::size_t index) {
    const auto catalogue = Achievements::Instance();
    // A catalogue that failed to load takes the same path as an index past its end.
    if (!catalogue || index >= catalogue->achievement.size()) {
        engine::Log::Error(kTag, "No achievement at index " + std::to_string(index));
        return;
    }
    UnlockAchievement(catalogue->achievement[index]);
}

void KestrowAPI::CheckAllAchievements() {
    const auto catalogue = Achievements::Instance();
    if (!catalogue) return;
    for (const Achievement& entry : catalogue->achievement)
        if (keys::Has(keys::AchievementSweepMark(entry.achievementName))) UnlockAchievement(entry);
}

bool KestrowAPI::isSignedIn() {
    const mobile::GamesServices* services = mobile::GamesServices::Current();
    return services && services->LastSignedInAccount().has_value();
}

std::vector<std::string> KestrowAPI::GetUnlockedVehicles() {
    std::vector<std::string> present;
    const auto catalogue = PlayerCars::Instance();
    if (!catalogue) return present;
    for (const SelectablePlayerCars& car : catalogue->playerCars) {
        keys::ComposedKey<bool> owned = keys::Owned(car.CarName());
        if (keys::Has(owned)) present.push_back(std::move(owned.name));
    }
    return present;
}

std::vector<std::string> KestrowAPI::GetUnlockedPaints() { return PresentKeys(keys::OwnedColor, kPaintSlots); }

std::vector<std::string> KestrowAPI::GetUnlockedWheels() { return PresentKeys(keys::OwnedWheel, kWheelSlots); }

void KestrowAPI::UpdateVelmoraCurrency(std::int32_t /*value*/) {}

}  // namespace game
