/*
 * Feeds a speed gauge from the player car and the race. OnEnable copies the slider's colours and
 * looks up the car's PlayerManager once; OnFrame then works from that player on every frame. While
 * the player, slider or race is missing, OnFrame changes nothing and the gauge keeps its last
 * look.
 */
#include "game/hud/SpeedLimitDisplayer.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/vehicle/VehicleController.h"

namespace game {
namespace {

constexpr engine::Color kSlow{1.0f, 0.0f, 0.0f, 1.0f};
constexpr engine::Color kAtLimit{0.0f, 1.0f, 0.0f, 1.0f};

engine::Color Blend(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void SpeedLimitDisplayer::OnEnable() {
    // OnFrame writes the whole set back, so the slider's other state colours must be copied first.
    if (const engine::Slider* slider = speedLimitSlider.Get()) colorb = slider->colors;
    // Cleared first, so enabling without a race or car leaves no earlier player bound.
    player.Reset();
    if (const GameplayManager* race = GameplayManager::Instance())
        if (const vehicle::VehicleController* car = race->currentPlayerCar.Get())
            player = engine::Handle<PlayerManager>(car->Object().FindComponent<PlayerManager>());
}

void SpeedLimitDisplayer::OnFrame() {
    const PlayerManager* p = player.Get();
    engine::Slider* slider = speedLimitSlider.Get();
    const GameplayManager* race = GameplayManager::Instance();
    if (!p || !slider || !race) return;

    targetSpeed = race->speedLimit;
    // On a slider running from 0 to 1, speed 60 under a limit of 80 gives 0.75, which blends to
    // red 0.25 and green 0.75.
    slider->SetValue(std::clamp(p->speed / targetSpeed, 0.0f, 1.0f));
    // Only the disabled colour follows the speed: the gauge is a slider nobody can drag.
    colorb.disabled = Blend(kSlow, kAtLimit, std::clamp(slider->Value(), 0.0f, 1.0f));
    slider->colors = colorb;

    speedShown.Write(currentSpeedText.Get(), p->speed);
    limitShown.Write(targetSpeedText.Get(), targetSpeed);

    if (engine::SceneObject* panel = content.Get()) {
        // A zone is known only by its effect: a limit equal to defSpeedLimit counts as none.
        const bool zone = race->speedLimit != race->defSpeedLimit;
        if (panel->ActiveSelf() != zone) panel->SetActive(zone);
    }
}

void SpeedLimitDisplayer::CloseInfo() {
    if (engine::SceneObject* panel = content.Get()) panel->SetActive(false);
}

}  // namespace game
