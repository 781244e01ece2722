#pragma once
// A finish's way into the save: the career is read, the run settled against it and the result written back in
// one batch, so the lifetime total, the coins and the best scores never disagree after a crash.

#include "game/race/RaceSettlement.h"

namespace game {

/// A settled race, and whether the save holds it.
struct SavedRace {
    RaceResult result;
    bool saved = false;  ///< false: the save refused the batch and holds none of the result
    bool bestScoreRaised = false;  ///< the save's best score of all tracks is this race's now, above the old one
};

/// Settles the run against the career in the save and stores the result. The batch reads the career from the
/// file under its lock, so a second game process on the same save cannot undo this finish, and the stored best
/// score is never lowered. The coins are paid through the wallet, which announces them once the batch is stored.
/// `trackBuildIndex` is the scene of the track raced, whose own best score is kept beside the best of all tracks.
SavedRace SettleIntoSave(const RaceRun& run, const RaceTargets& targets, int trackBuildIndex);

}  // namespace game
