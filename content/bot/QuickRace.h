#pragma once
// A race straight from the loading scene: stores what the main menu would store (offline mode, the track), loads
// the track and, for a bot race, hands the spawned car to the autopilot; then waits for the finish.

#include <optional>

#include "content/bot/RaceResult.h"
#include "engine/core/Event.h"

namespace engine {
class Runtime;
}

namespace content {

class QuickRace {
public:
    enum class Driver { Player, Autopilot };

    QuickRace(int trackBuildIndex, Driver driver);

    /// Loads the loading scene; call once before stepping.
    void Begin(engine::Runtime& runtime);
    /// Moves the sequence on; call after every frame.
    void AfterFrame(engine::Runtime& runtime);

    bool Finished() const { return result.has_value(); }
    const std::optional<RaceResult>& Result() const { return result; }

private:
    int track;
    Driver driver;
    bool trackRequested = false;
    std::optional<RaceResult> result;
    engine::Connection spawned;
    engine::Connection finished;
};

}  // namespace content
