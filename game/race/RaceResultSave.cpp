#include "game/race/RaceResultSave.h"

#include "engine/prefs/PreferenceStore.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/PreferenceStoreX.h"

namespace game {

SavedRace SettleIntoSave(const RaceRun& run, const RaceTargets& targets, const std::string& trackBestKey) {
    engine::PreferenceStore::Batch batch;
    const StoredCareer career{
        .totalPoints = engine::PreferenceStore::GetInt("TotalPoints", 0),
        .bestScores = PreferenceStoreX::GetIntArray("BestScores"),
        .bestScore = engine::PreferenceStore::GetInt("BestScore", 0),
        .trackBest = engine::PreferenceStore::GetInt(trackBestKey, 0),
    };
    SavedRace settled{.result = SettleRace(career, run, targets)};
    const RaceResult& result = settled.result;
    engine::PreferenceStore::SetInt("TotalPoints", result.totalPoints);
    KestrowAPI::AddCurrency(result.coinsPaid);
    PreferenceStoreX::SetIntArray("BestScores", result.bestScores);
    engine::PreferenceStore::SetInt("BestScore", result.BestScore());
    engine::PreferenceStore::SetInt(trackBestKey, result.trackBest);
    settled.saved = batch.Commit();
    return settled;
}

}  // namespace game
