#include "content/bot/QuickRace.h"

#include "content/bot/BotDriver.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"

namespace content {

QuickRace::QuickRace(int trackBuildIndex, Driver who) : track(trackBuildIndex), driver(who) {}

void QuickRace::Begin(engine::Runtime& runtime) {
    if (driver == Driver::Autopilot)
        spawned = game::GameplayManager::OnPlayerSpawned.Connect(
            [](game::PlayerManager& player) { BotDriver::TakeWheel(player.Object()); });
    finished = game::GameplayManager::OnRaceFinished.Connect(
        [this](float score, float coins, float target1, float target2, float target3, float best1, float best2, float best3) {
            result = RaceResult{score, coins, target1, target2, target3, best1, best2, best3};
        });
    runtime.LoadScene(0);
}

void QuickRace::AfterFrame(engine::Runtime& runtime) {
    if (trackRequested || runtime.ActiveScene().BuildIndex() != 0) return;
    // What the main menu stores when the player picks offline play and a track.
    engine::PreferenceStore::SetInt("SelectedMode", 0);
    engine::PreferenceStore::SetInt("SelectedLevelIndex", track);
    trackRequested = runtime.LoadScene(track);
}

}  // namespace content
