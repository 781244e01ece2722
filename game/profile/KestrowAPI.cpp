#include "game/profile/KestrowAPI.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/shared/InfoDisplayer.h"
#include "game/catalog/PlayerCars.h"
#include "kits/mobile/GamesServices.h"

namespace game {
namespace {

constexpr std::string_view kTag = "economy";
constexpr const char* kCurrencyKey = "Currency";
constexpr const char* kUnlockedPrefix = "Achievement Unlocked: ";
constexpr int kPaintSlots = 10;
constexpr int kWheelSlots = 50;

std::vector<std::string> PresentKeys(const std::string& prefix, int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        std::string key = prefix + std::to_string(i);
        if (engine::PreferenceStore::HasKey(key)) keys.push_back(std::move(key));
    }
    return keys;
}

}  // namespace

std::int32_t KestrowAPI::GetCurrency() { return engine::PreferenceStore::GetInt(kCurrencyKey, 0); }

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
        engine::PreferenceStore::SetInt(kCurrencyKey, balance);
        batch.Commit();
    }
    if (OnPlayerCoinsChanged.HasHandlers()) OnPlayerCoinsChanged.Raise(change);
}

void KestrowAPI::UnlockAchievement(const Achievement& entry) {
    const std::string key = kUnlockedPrefix + entry.achievementName;
    if (engine::PreferenceStore::HasKey(key)) return;
    engine::Log::Info(kTag, key);
    if (InfoDisplayer* popup = InfoDisplayer::Instance())
        popup->ShowInfo("Achievement Unlocked!", entry.achievementName, InfoType::Rewarded);
    engine::PreferenceStore::SetInt(key, 1);
    if (isSignedIn()) mobile::GamesServices::Current()->UnlockAchievement(entry.achievementIDGP);
}

void KestrowAPI::UnlockAchievement(const Achievement& entry, int /*value*/) { UnlockAchievement(entry); }

void KestrowAPI::UnlockAchievementAt(std::size_t index) {
    const auto catalogue = Achievements::Instance();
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
        if (engine::PreferenceStore::HasKey(entry.achievementName)) UnlockAchievement(entry);
}

bool KestrowAPI::isSignedIn() {
    const mobile::GamesServices* services = mobile::GamesServices::Current();
    return services && services->LastSignedInAccount().has_value();
}

std::vector<std::string> KestrowAPI::GetUnlockedVehicles() {
    std::vector<std::string> keys;
    const auto catalogue = PlayerCars::Instance();
    if (!catalogue) return keys;
    for (const SelectablePlayerCars& car : catalogue->playerCars) {
        std::string key = car.CarName() + "Owned";
        if (engine::PreferenceStore::HasKey(key)) keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<std::string> KestrowAPI::GetUnlockedPaints() { return PresentKeys("OwnedColor", kPaintSlots); }

std::vector<std::string> KestrowAPI::GetUnlockedWheels() { return PresentKeys("OwnedWheel", kWheelSlots); }

void KestrowAPI::UpdateVelmoraCurrency(std::int32_t /*value*/) {}

}  // namespace game
