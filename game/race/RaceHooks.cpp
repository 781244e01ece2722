#include "game/race/RaceHooks.h"

namespace game {

void RaceHooks::Reset() {
    pauseKeyDown = nullptr;
    showInterstitial = nullptr;
    showReplayPanel = nullptr;
}

}  // namespace game
