/*
 * Empties both hooks, so the race skips them until they are reconnected.
 */
#include "game/race/RaceHooks.h"

namespace game {

void RaceHooks::Reset() {
    showInterstitial = nullptr;
    showReplayPanel = nullptr;
}

}  // namespace game
