/*
 * Connects the race code to the room client: calls go to the runtime's shared client, and cars are
 * built by a spawner handed to that client. The spawner turns an object's path into a catalogue
 * template, spawns the vehicle, then binds it to its view and owner. InstallFor sets the spawner
 * before installing the service, so a car can be made as soon as the race asks for one.
 */
#include "game/online/RoomRaceService.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/catalog/PlayerCars.h"
#include "game/online/NetworkedCar.h"
#include "game/online/RoomService.h"
#include "kits/multiplayer/ProtocolNames.h"
#include "kits/multiplayer/RoomClient.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace game {
namespace {

constexpr const char* kTag = "online";

/// The catalogue's car template a networked car's path names, or nullptr (logged).
std::shared_ptr<const vehicle::CarTemplate> TemplateFor(const std::string& path) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the path is the car's name.
    if (path.rfind(multiplayer::kNetworkedCarsFolder, 0) != 0) {
        engine::Log::Warning(kTag, "A networked object that is no car was not shown: " + path);
        return nullptr;
    }
    const std::string name = path.substr(multiplayer::kNetworkedCarsFolder.size());
    // Without a catalogue the search is skipped and ends in the same warning as an unknown name.
    if (const auto cars = PlayerCars::Instance())
        for (const SelectablePlayerCars& entry : cars->playerCars)
            if (entry.CarName() == name) return entry.Template();
    engine::Log::Warning(kTag, "No car named " + name + " in the catalogue; the networked car was not shown");
    return nullptr;
}

engine::SceneObject* SpawnCar(const multiplayer::NetworkedObject& object, const RoomRaceService::CarDresser& dressOthers) {
    const auto carTemplate = TemplateFor(object.path);
    if (!carTemplate) return nullptr;
    // The own car is the race's player car; the checkpoints and the bounds look for its tag. Another player's
    // car only shows where its owner drives.
    vehicle::VehicleController& car = vehicle::VehicleSpawner::Spawn(
        engine::Runtime::Current().ActiveScene(), carTemplate, object.position, object.rotation,
        {.registerAsPlayer = false, .controllable = false, .engineRunning = false, .tagAsPlayer = object.isMine});
    NetworkedCar& networked = car.Object().AddComponent<NetworkedCar>();
    // Bound before dressing, so the dresser receives a car that already knows its owner.
    networked.Bind(object.viewId, object.owner, object.isMine);
    if (!object.isMine && dressOthers) dressOthers(car);
    return &car.Object();
}

}  // namespace

// The methods below use RoomService::Client(), so `client` must be that same client for
// InstantiateNetworked to reach this spawner.
void RoomRaceService::InstallFor(multiplayer::RoomClient& client, CarDresser dressOthers) {
    client.SetObjectSpawner([dressOthers = std::move(dressOthers)](const multiplayer::NetworkedObject& object) {
        return SpawnCar(object, dressOthers);
    });
    OnlineRaceService::Install(std::make_unique<RoomRaceService>());
}

void RoomRaceService::SetAutomaticSceneSync(bool on) { RoomService::Client().SetAutomaticSceneSync(on); }

int RoomRaceService::LocalActorNumber() const { return RoomService::Client().LocalActorNumber(); }

int RoomRaceService::LocalStartPlace() const {
    const multiplayer::RoomClient& client = RoomService::Client();
    const int number = client.PlayerNumber(client.LocalActorNumber());
    // A negative number means the client has none for this player; the place then comes from the
    // actor number, so actor 3 gets place 2.
    return number >= 0 ? number : client.LocalActorNumber() - 1;
}

engine::SceneObject* RoomRaceService::InstantiateNetworked(const std::string& resourcePath, engine::Vec3 position,
                                                          engine::Quat rotation) {
    const multiplayer::NetworkedObject* made = RoomService::Client().Instantiate(resourcePath, position, rotation);
    // Null when the client made nothing or the car's handle is empty; callers must check.
    return made ? made->object.Get() : nullptr;
}

void RoomRaceService::LeaveRoom(bool becomeInactive) { RoomService::Client().LeaveRoom(becomeInactive); }

bool RoomRaceService::InRoom() const { return RoomService::Client().InRoom(); }

}  // namespace game
