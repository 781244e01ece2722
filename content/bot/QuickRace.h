#pragma once
// A game from the loading scene (or a scene asked for), and for a bot race the whole way a player goes: the menu
// is driven through its own buttons (MenuPilot), the spawned car is handed to the autopilot, and the finish is
// kept with the raced car and the track.

#include <optional>
#include <string>
#include <utility>

#include "content/bot/MenuPilot.h"
#include "content/bot/OnlinePilot.h"
#include "content/bot/FinishLine.h"
#include "engine/core/Event.h"

namespace engine {
class Runtime;
}

namespace content {

class QuickRace {
public:
    enum class Driver { Player, Autopilot };

    /// `track`: the build index the bot picks in the menu (none: the stored choice); `scene`: open this scene
    /// instead of the loading scene.
    QuickRace(Driver driver, std::optional<int> track = std::nullopt, std::optional<int> scene = std::nullopt);
    /// The autopilot settings a skilled player's drive is: it weaves between the bends and links their slides,
    /// so its combos run long.
    static constexpr const char* kSkilledDriving = "AutopilotSkilled";
    /// The autopilot drives with these settings (an asset name) instead of the game's own.
    void DriveWith(std::string settingsAsset) { settings = std::move(settingsAsset); }
    /// A bot race through a room of the room server instead of an offline one.
    void RaceOnline(OnlineRacePlan plan) { online.emplace(std::move(plan)); }

    /// Loads the first scene; call once before stepping.
    void Begin(engine::Runtime& runtime);
    /// Moves the sequence on; call after every frame.
    void AfterFrame(engine::Runtime& runtime);

    bool Finished() const { return result.has_value(); }
    const std::optional<FinishLine>& Result() const { return result; }
    /// Why the bot could not get from the menu into a race; empty while nothing stopped it.
    const std::string& Stuck() const { return online ? online->Stuck() : pilot.Stuck(); }

private:
    Driver driver;
    std::string settings;  ///< the autopilot's settings asset; empty: the game's own
    std::optional<int> scene;
    MenuPilot pilot;
    std::optional<OnlinePilot> online;
    std::string car;
    std::optional<FinishLine> result;
    engine::Connection spawned;
    engine::Connection finished;
};

}  // namespace content
