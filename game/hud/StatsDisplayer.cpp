/*
 * Shows one player's points, coins and multiplier on four labels. The spawn event, heard only
 * between OnEnable and OnDisable, supplies the player, and OnFrame polls that player from then on.
 */
#include "game/hud/StatsDisplayer.h"

#include <string>

#include "engine/ui/TextLabel.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"

namespace game {
namespace {

void SetText(const engine::Handle<engine::TextLabel>& label, std::string text) {
    if (engine::TextLabel* target = label.Get()) target->text = std::move(text);
}

}  // namespace

void StatsDisplayer::OnEnable() {
    spawned = GameplayManager::OnPlayerSpawned.Connect([this](PlayerManager& p) { GameplayManager_OnPlayerSpawned(p); });
}

// Only the listener goes; the bound player is kept, so enabling again carries on with it.
void StatsDisplayer::OnDisable() { spawned.Disconnect(); }

void StatsDisplayer::GameplayManager_OnPlayerSpawned(PlayerManager& Player) { player = engine::Handle<PlayerManager>(&Player); }

void StatsDisplayer::OnFrame() {
    const PlayerManager* p = player.Get();
    // Without a player the labels keep their last text.
    if (!p) return;
    totalShown.Write(totalPoints.Get(), p->totalDriftPoints);
    currentShown.Write(currentPoints.Get(), p->currentDriftPoints);
    SetText(currentCoins, std::to_string(p->currentCoins));
    SetText(currentMP, std::to_string(p->currentMP) + " X");
}

}  // namespace game
