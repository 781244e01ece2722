#include "kits/multiplayer/RoomReplication.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

// Sections: 1. what the session tells it  2. what the server reports  3. what the game asks  4. objects

namespace multiplayer {
namespace {
constexpr const char* kTag = "online";

std::int32_t LevelOf(const ObjectInstantiated& message) { return message.object.level; }
std::int32_t LevelOf(const EventRaised& message) { return message.event.level; }
}  // namespace

RoomReplication::RoomReplication(Sender send, Clock clock, RoomCallbacks& reports, ServerFaultLog& faults)
    : send(std::move(send)), clock(std::move(clock)), reports(reports), faults(faults) {}

// --- 1. What the session tells it --------------------------------------------------------------------------

void RoomReplication::EnterRoom(std::int32_t actor) {
    inRoom = true;
    localActor = actor;
    nextViewSerial = 1;
}

void RoomReplication::LeaveRoom() {
    std::vector<std::int32_t> ids;
    for (const auto& [id, object] : objects) ids.push_back(id);
    for (const std::int32_t id : ids) Remove(id);
    held.clear();
    carSequences.clear();
    inRoom = false;
    localActor = 0;
}

void RoomReplication::SceneLoaded(int buildIndex) {
    loadedLevel = buildIndex;
    // Each is taken as if it had just arrived: what waits for yet another scene is held again, in order.
    std::vector<HeldMessage> waiting = std::exchange(held, {});
    for (HeldMessage& message : waiting) std::visit([&](const auto& m) { Receive(m); }, message);
}

void RoomReplication::RoomSceneChanged(std::int32_t buildIndex) {
    const auto elsewhere = [&](const HeldMessage& m) {
        return std::visit([](const auto& message) { return LevelOf(message); }, m) != buildIndex;
    };
    held.erase(std::remove_if(held.begin(), held.end(), elsewhere), held.end());
    // The server removes the scene's objects without a word from their owners; this client removes its own.
    std::vector<std::int32_t> left;
    for (const auto& [id, object] : objects)
        if (object.isMine && object.level != -1 && object.level != buildIndex) left.push_back(id);
    for (const std::int32_t id : left) Remove(id);
}

void RoomReplication::Hold(HeldMessage message) {
    if (held.size() >= kMaxHeldMessages) {
        engine::Log::Warning(kTag, "too many messages waiting for a scene to load; the oldest was dropped");
        held.erase(held.begin());
    }
    held.push_back(std::move(message));
}

// --- 2. What the server reports ----------------------------------------------------------------------------

std::optional<ServerFault> RoomReplication::SpawnFault(const ObjectInstantiated& message) const {
    const auto it = objects.find(message.object.viewId);
    if (it == objects.end()) return std::nullopt;
    return it->second.isMine ? ServerFault::OwnObjectClaimed : ServerFault::ViewIdTaken;
}

void RoomReplication::Receive(const ObjectInstantiated& message) {
    if (!inRoom) return;
    // Checked again when a held one is delivered: the id may have been taken while it waited.
    if (const auto fault = SpawnFault(message)) return faults.Refused(*fault);
    if (MustHold(message.object.level)) return Hold(message);
    const multiplayer::Instantiate& o = message.object;
    Spawn({o.viewId, message.owner, o.path, o.position, o.rotation, o.level, message.owner == localActor, {}});
}

void RoomReplication::Receive(const ObjectDestroyed& message) {
    if (const auto it = objects.find(message.viewId); it != objects.end() && it->second.isMine) {
        // A server of the rules says this only of a scene-bound one, just before the level load that removes
        // it here in RoomSceneChanged; an own object for any scene is nobody's to remove but this client's.
        if (it->second.level == -1) faults.Refused(ServerFault::OwnObjectClaimed);
        return;
    }
    held.erase(std::remove_if(held.begin(), held.end(),
                              [&](const HeldMessage& m) {
                                  const auto* made = std::get_if<ObjectInstantiated>(&m);
                                  return made && made->object.viewId == message.viewId;
                              }),
               held.end());
    Remove(message.viewId);
}

void RoomReplication::Receive(const EventRaised& message) {
    if (!inRoom) return;
    if (MustHold(message.event.level)) return Hold(message);
    const RoomEvent event{message.sender, message.event.code, message.event.content};
    reports.OnRoomEvent(event);
}

void RoomReplication::Receive(const CarStateRelayed& message) {
    // A state for an object not shown yet (still held for its scene) has nothing to move.
    const auto it = objects.find(message.state.viewId);
    if (!inRoom || it == objects.end()) return;
    if (it->second.isMine) return faults.Refused(ServerFault::OwnObjectClaimed);
    if (it->second.owner != message.sender) return faults.Refused(ServerFault::ForeignViewId);
    reports.OnCarState(message.sender, message.state);
}

// --- 3. What the game asks ---------------------------------------------------------------------------------

const NetworkedObject* RoomReplication::Instantiate(const std::string& path, engine::Vec3 position,
                                                    engine::Quat rotation) {
    if (!inRoom) return nullptr;
    std::int32_t viewId = 0;
    for (int tries = 0; tries < kViewIdsPerActor && viewId == 0; ++tries) {
        const std::int32_t candidate = localActor * kViewIdsPerActor + nextViewSerial;
        nextViewSerial = nextViewSerial % (kViewIdsPerActor - 1) + 1;
        if (!objects.count(candidate)) viewId = candidate;
    }
    if (viewId == 0 || !send(multiplayer::Instantiate{viewId, path, position, rotation, loadedLevel})) return nullptr;
    Spawn({viewId, localActor, path, position, rotation, loadedLevel, true, {}});
    return FindObject(viewId);
}

bool RoomReplication::DestroyNetworked(std::int32_t viewId) {
    const auto it = objects.find(viewId);
    if (!inRoom || it == objects.end() || !it->second.isMine) return false;
    send(DestroyObject{viewId});
    Remove(viewId);
    return true;
}

const NetworkedObject* RoomReplication::FindObject(std::int32_t viewId) const {
    const auto it = objects.find(viewId);
    return it == objects.end() ? nullptr : &it->second;
}

bool RoomReplication::RaiseEvent(std::uint8_t code, const PropertyTable& content, bool forThisScene) {
    if (!inRoom) return false;
    return send(multiplayer::RaiseEvent{code, forThisScene ? loadedLevel : -1, content});
}

bool RoomReplication::SendCarState(CarState carState) {
    if (!inRoom) return false;
    const auto it = objects.find(carState.viewId);
    if (it == objects.end() || !it->second.isMine) return false;
    carState.sequence = ++carSequences[carState.viewId];
    carState.sendTimeMs = static_cast<std::uint32_t>(clock());
    return send(multiplayer::SendCarState{carState});
}

// --- 4. Objects --------------------------------------------------------------------------------------------

void RoomReplication::Spawn(NetworkedObject object) {
    if (objectSpawner) object.object = objectSpawner(object);
    const auto [it, added] = objects.insert_or_assign(object.viewId, std::move(object));
    const NetworkedObject& made = it->second;
    reports.OnObjectSpawned(made);
}

void RoomReplication::Remove(std::int32_t viewId) {
    const auto it = objects.find(viewId);
    if (it == objects.end()) return;
    const NetworkedObject object = std::move(it->second);
    objects.erase(it);
    carSequences.erase(viewId);
    if (objectRemover)
        objectRemover(object);
    else if (engine::SceneObject* made = object.object.Get())
        engine::Destroy(*made);
    reports.OnObjectRemoved(object);
}

}  // namespace multiplayer
