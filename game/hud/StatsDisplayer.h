#pragma once
// A second readout of the player's banked points, running combo, coins and multiplier, refreshed every frame,
// for any panel of the track scene. It binds to the car spawned while it is enabled; enabled later, it stays idle.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/hud/NumberReadout.h"

namespace engine {
class TextLabel;
}

namespace game {

class PlayerManager;

class StatsDisplayer : public engine::Component {
public:
    engine::Handle<engine::TextLabel> totalPoints;
    engine::Handle<engine::TextLabel> currentPoints;
    engine::Handle<engine::TextLabel> currentCoins;
    engine::Handle<engine::TextLabel> currentMP;  ///< "3 X"

protected:
    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    void GameplayManager_OnPlayerSpawned(PlayerManager& Player);

    engine::Handle<PlayerManager> player;
    engine::Connection spawned;
    NumberReadout totalShown, currentShown;
};

}  // namespace game
