/*
 * Listens to the static score events of PlayerManager while enabled and turns those of this
 * screen's racer into timed labels. Each event sets a text and a deadline, and the frame update
 * hides the label once game time reaches it.
 */
#include "game/hud/ComboCallouts.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/TextLabel.h"
#include "game/hud/NumberText.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/vehicle/VehicleController.h"

namespace game {
namespace {

void Hide(const engine::Handle<engine::TextLabel>& label) {
    // Runs every frame after a deadline, so an already hidden object is left alone.
    if (engine::TextLabel* text = label.Get(); text && text->Object().ActiveSelf()) text->Object().SetActive(false);
}

}  // namespace

bool ComboCallouts::IsTheRacer(const PlayerManager& player) {
    // Online, the other racers' cars score on their own screens.
    const GameplayManager* race = GameplayManager::Instance();
    // With no GameplayManager, every player's events are accepted.
    return !race || race->currentPlayerCar.Get() == player.carController.Get();
}

void ComboCallouts::OnEnable() {
    Hide(banked);
    Hide(lost);
    scored = PlayerManager::OnScoreAchieved.Connect([this](PlayerManager& player) {
        if (IsTheRacer(player)) Show(banked, "+" + NumberText::Whole(player.lastBankedPoints), bankedUntil);
    });
    wiped = PlayerManager::OnComboLost.Connect([this](PlayerManager& player, float points) {
        if (IsTheRacer(player)) Show(lost, "COMBO LOST  -" + NumberText::Whole(points), lostUntil);
    });
}

void ComboCallouts::OnDisable() {
    // The handlers capture this component, so they must not stay connected once it is disabled.
    scored.Disconnect();
    wiped.Disconnect();
}

void ComboCallouts::Show(const engine::Handle<engine::TextLabel>& label, std::string text, double& until) {
    engine::TextLabel* shown = label.Get();
    if (!shown) return;
    shown->text = std::move(text);
    if (!shown->Object().ActiveSelf()) shown->Object().SetActive(true);
    // A repeat restarts the time: shown at 10 s it ends at 12 s, but another at 11 s moves that to
    // 13 s.
    until = engine::Time::Seconds() + showSeconds;
}

void ComboCallouts::OnFrame() {
    const double now = engine::Time::Seconds();
    if (now >= bankedUntil) Hide(banked);
    if (now >= lostUntil) Hide(lost);
}

}  // namespace game
