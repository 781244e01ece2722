#pragma once
// A race the game plays by itself: from the loading scene it stores what the menu would store (offline mode,
// the track), loads the track, hands the spawned car to the autopilot and waits for the finish.

#include <optional>

#include "content/bot/RaceResult.h"
#include "engine/core/Event.h"

namespace engine {
class Runtime;
}

namespace content {

class BotRace {
public:
    explicit BotRace(int trackBuildIndex);

    /// Loads the loading scene; call once before stepping.
    void Begin(engine::Runtime& runtime);
    /// Moves the sequence on; call after every frame.
    void AfterFrame(engine::Runtime& runtime);

    bool Finished() const { return result.has_value(); }
    const std::optional<RaceResult>& Result() const { return result; }

private:
    int track;
    bool trackRequested = false;
    std::optional<RaceResult> result;
    engine::Connection spawned;
    engine::Connection finished;
};

}  // namespace content
