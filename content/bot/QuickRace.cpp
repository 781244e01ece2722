/*
 * Ties a run together with two event handlers and a call per frame. Begin connects the handlers
 * and loads the first scene, then AfterFrame moves the online or the menu pilot on. The spawn
 * handler notes the car's name, which the finish handler later puts into the result. With a player
 * driving, no pilot acts, but the car and the finish are still recorded.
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

// Connects before loading, so a spawn during the load is heard too. The handlers hold this object
// and the runtime by reference: neither may move or go away while they can still fire.
void QuickRace::Begin(engine::Runtime& runtime) {
    spawned = game::GameplayManager::OnPlayerSpawned.Connect([this](game::PlayerManager& player) {
        const auto* vehicle = player.Object().FindComponent<vehicle::VehicleController>();
        car = vehicle && vehicle->carTemplate ? vehicle->carTemplate->name : player.Object().Name();
        if (driver == Driver::Autopilot) BotDriver::TakeWheel(player.Object(), settings);
    });
    finished = game::GameplayManager::OnRaceSettled.Connect([this, &runtime](const game::RaceResult& finish) {
        const game::RaceTargets& targets = finish.targets;
        result = FinishLine{finish.score, finish.coinsEarned, targets.targetScore1, targets.targetScore2,
                            targets.targetScore3, static_cast<float>(finish.topScores[0]),
                            static_cast<float>(finish.topScores[1]), static_cast<float>(finish.topScores[2]), car,
                            runtime.ActiveScene().BuildIndex(), std::nullopt};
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
