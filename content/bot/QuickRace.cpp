/*
 * Runs one game from its first scene to the finish through two event handlers: the spawn handler
 * notes the car and may hand it to the autopilot, and the finish handler builds the result from
 * the event's values and that car name. Between them, AfterFrame lets the offline or online pilot
 * work the menu.
 */
#include "content/bot/QuickRace.h"

#include "content/bot/BotDriver.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/online/OnlineScoreboard.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/vehicle/VehicleController.h"

namespace content {

QuickRace::QuickRace(Driver who, std::optional<int> track, std::optional<int> firstScene)
    : driver(who), scene(firstScene), pilot(track) {}

void QuickRace::Begin(engine::Runtime& runtime) {
    // Both handlers are connected before the scene is loaded, so an early spawn is not missed.
    // They hold `this`, so the object must not move while connected.
    spawned = game::GameplayManager::OnPlayerSpawned.Connect([this](game::PlayerManager& player) {
        const auto* vehicle = player.Object().FindComponent<vehicle::VehicleController>();
        car = vehicle && vehicle->carTemplate ? vehicle->carTemplate->name : player.Object().Name();
        if (driver == Driver::Autopilot) BotDriver::TakeWheel(player.Object(), settings);
    });
    finished = game::GameplayManager::OnRaceFinished.Connect(
        [this, &runtime](float score, float coins, float target1, float target2, float target3, float best1, float best2,
                         float best3) {
            result = RaceResult{score, coins, target1, target2, target3, best1, best2, best3, car,
                                runtime.ActiveScene().BuildIndex(), std::nullopt};
            // The player count stays unset when no scoreboard is active.
            if (online)
                if (const auto* scores = runtime.FindActiveComponent<game::OnlineScoreboard>())
                    result->players = scores->CarsRaced();
        });
    runtime.LoadScene(scene.value_or(0));
}

void QuickRace::AfterFrame(engine::Runtime& runtime) {
    if (driver != Driver::Autopilot) return;
    if (online)
        online->Step(runtime);
    else
        pilot.Step(runtime);
}

}  // namespace content
