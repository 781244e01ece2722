/*
 * Takes a finish through read, settle and write: the stored career goes into SettleRace, and its
 * result returns to the save in one batch.
 */
#include "game/race/RaceResultSave.h"

#include "engine/prefs/PreferenceStore.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/StoredKeys.h"

namespace game {

SavedRace SettleIntoSave(const RaceRun& run, const RaceTargets& targets, int trackBuildIndex) {
    // Opened before the career is read: totals read outside the batch could be out of date when
    // written back.
    engine::PreferenceStore::Batch batch;
    const keys::ComposedKey<std::int32_t> trackBest = keys::TrackBest(trackBuildIndex);
    const StoredCareer career{
        .totalPoints = keys::Get(keys::TotalPoints),
        .bestScores = keys::Get(keys::BestScores),
        .bestScore = keys::Get(keys::BestScore),
        .trackBest = keys::Get(trackBest),
    };
    SavedRace settled{.result = SettleRace(career, run, targets)};
    const RaceResult& result = settled.result;
    keys::Set(keys::TotalPoints, result.totalPoints);
    KestrowAPI::AddCurrency(result.coinsPaid);
    keys::Set(keys::BestScores, result.bestScores);
    keys::Set(keys::BestScore, result.BestScore());
    keys::Set(trackBest, result.trackBest);
    settled.saved = batch.Commit();
    // Measured against the best read before the writes, so equalling a stored 5000 with 5000
    // raises nothing.
    settled.bestScoreRaised = settled.saved && result.BestScore() > career.bestScore;
    return settled;
}

}  // namespace game
