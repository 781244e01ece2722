#include "content/visuals/PlayerCarDresser.h"

#include "content/visuals/CarMods.h"
#include "content/visuals/CarVisuals.h"
#include "engine/core/SceneObject.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/vehicle/VehicleController.h"

namespace content {

void PlayerCarDresser::OnEnable() {
    spawned = game::GameplayManager::OnPlayerSpawned.Connect([this](game::PlayerManager& player) {
        // The scoring component finds its controller only when it is created, a frame later: look on its object.
        vehicle::VehicleController* car = player.carController.Get();
        if (!car) car = player.Object().FindComponent<vehicle::VehicleController>();
        if (!car || !DressCar(*car)) return;
        FitModApplier(*car);  // the paint and wheels bought in the garage
        ++dressed;
    });
}

void PlayerCarDresser::OnDisable() { spawned.Disconnect(); }

}  // namespace content
