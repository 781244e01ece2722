/*
 * Compares the player's speed with the race's current limit every frame and writes the outcome to
 * a bar, a caption, two numbers and a panel. OnEnable looks the player up once through the race's
 * current car; until a later enable finds one, OnFrame returns early and leaves everything as it
 * stands.
 */
#include "game/hud/SpeedLimitDisplayer.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/vehicle/VehicleController.h"

namespace game {

void SpeedLimitDisplayer::OnEnable() {
    // A caption still reading kAboveCaption carries the green OnFrame gave it, so its colour is
    // not taken as the resting shade.
    if (const engine::TextLabel* caption = limitCaption.Get(); caption && caption->text != kAboveCaption)
        captionShade = caption->color;
    player.Reset();
    if (const GameplayManager* race = GameplayManager::Instance())
        if (const vehicle::VehicleController* car = race->currentPlayerCar.Get())
            player = engine::Handle<PlayerManager>(car->Object().FindComponent<PlayerManager>());
}

void SpeedLimitDisplayer::OnFrame() {
    const PlayerManager* p = player.Get();
    engine::Image* bar = gaugeFill.Get();
    const GameplayManager* race = GameplayManager::Instance();
    if (!p || !bar || !race) return;

    targetSpeed = race->speedLimit;
    // As the scoring counts it: a drift at the limit scores.
    above = p->speed >= targetSpeed;
    // With a limit of 60 the bar is full at 90, so a speed of 45 fills half. A limit of 0 fills it
    // without dividing.
    bar->SetFillAmount(targetSpeed > 0.0f ? p->speed / (targetSpeed * kGaugeSpan) : 1.0f);
    bar->color = above ? kAbove : kBelow;
    if (engine::TextLabel* caption = limitCaption.Get()) {
        caption->text = above ? kAboveCaption : kBelowCaption;
        caption->color = above ? kAbove : captionShade;
    }

    speedShown.Write(currentSpeedText.Get(), p->speed);
    limitShown.Write(targetSpeedText.Get(), targetSpeed);

    if (engine::SceneObject* panel = content.Get()) {
        const bool zone = race->speedLimit != race->defSpeedLimit;
        if (panel->ActiveSelf() != zone) panel->SetActive(zone);
    }
}

void SpeedLimitDisplayer::CloseInfo() {
    if (engine::SceneObject* panel = content.Get()) panel->SetActive(false);
}

}  // namespace game
