#pragma once
// The race traffic of the room a client is in: the networked objects its players make, with their view ids,
// owners and scene objects, the car states streamed for them and the events raised for the others. Objects and
// events made for a scene wait until this client has loaded it.
//
// The room client owns one and is its only source: it says when a room is entered or left and which scene is
// loaded, and hands over the server's messages about objects, events and car states. Requests go out through
// the sender it is given; spawns, removals, events and car states are reported to one callback target.
// This client's own objects are its own to remove and stream: what the server says about them is refused,
// except that the scene-bound ones go when the room moves to another scene, as they do on the server.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "kits/multiplayer/CarState.h"
#include "kits/multiplayer/Protocol.h"
#include "kits/multiplayer/RoomCallbacks.h"
#include "kits/multiplayer/RoomTypes.h"
#include "kits/multiplayer/ServerMessageChecks.h"

namespace engine {
class SceneObject;
}

namespace multiplayer {

class RoomReplication {
public:
    /// Sends a request to the server; false when it was not sent.
    using Sender = std::function<bool(const ClientMessage&)>;
    using Clock = std::function<std::uint64_t()>;  ///< (ms) a steady clock
    /// Makes the scene object of a networked object (its own or another player's); may return nullptr.
    using ObjectSpawner = std::function<engine::SceneObject*(const NetworkedObject&)>;
    /// Removes it again; the default destroys the spawned scene object.
    using ObjectRemover = std::function<void(const NetworkedObject&)>;

    /// Sends through `send`, stamps car states with `clock`, reports to `reports` and counts the messages it
    /// refuses in `faults`; both must outlive it.
    RoomReplication(Sender send, Clock clock, RoomCallbacks& reports, ServerFaultLog& faults);
    RoomReplication(const RoomReplication&) = delete;
    RoomReplication& operator=(const RoomReplication&) = delete;

    void SetObjectSpawner(ObjectSpawner spawner) { objectSpawner = std::move(spawner); }
    void SetObjectRemover(ObjectRemover remover) { objectRemover = std::move(remover); }

    // --- What the session tells it ---------------------------------------------------------------------------
    /// A room was entered as `localActor`: this client's view ids count from the first again.
    void EnterRoom(std::int32_t localActor);
    /// The room is gone: every object is removed and nothing waits for a scene any more.
    void LeaveRoom();
    /// This client has loaded the scene; what waited for it is delivered now, in arrival order.
    void SceneLoaded(int buildIndex);
    /// The room's master moved on to this scene; what waits for any other scene will never be wanted, and this
    /// client's own objects of another scene are removed, as the server removes them.
    void RoomSceneChanged(std::int32_t buildIndex);
    /// The server's messages; outside a room they are ignored, and those about this client's own objects are
    /// refused.
    void Receive(const ObjectInstantiated& message);
    void Receive(const ObjectDestroyed& message);
    void Receive(const EventRaised& message);
    void Receive(const CarStateRelayed& message);

    // --- What the game asks of it: only in a room ------------------------------------------------------------
    /// Makes a networked object owned by this player, shown by everybody in the room, late joiners included.
    const NetworkedObject* Instantiate(const std::string& path, engine::Vec3 position, engine::Quat rotation);
    /// Only this player's own objects.
    bool DestroyNetworked(std::int32_t viewId);
    const NetworkedObject* FindObject(std::int32_t viewId) const;
    const std::map<std::int32_t, NetworkedObject>& Objects() const { return objects; }
    /// Sends a message reliably to the others in the room; forThisScene holds it for receivers still loading.
    bool RaiseEvent(std::uint8_t code, const PropertyTable& content, bool forThisScene);
    /// Sends the state of one of this player's cars unreliably to the others, stamped with its sequence and clock.
    bool SendCarState(CarState state);

    /// Messages kept at most for a scene that has not loaded; a game that never reports its scene must not
    /// make the client grow without end.
    static constexpr std::size_t kMaxHeldMessages = 1024;

private:
    using HeldMessage = std::variant<ObjectInstantiated, EventRaised>;
    /// Whether a message for `level` must wait for that scene.
    bool MustHold(std::int32_t level) const { return level >= 0 && level != loadedLevel; }
    /// Why an object may not be shown under its view id now; none when it may.
    std::optional<ServerFault> SpawnFault(const ObjectInstantiated& message) const;
    void Hold(HeldMessage message);
    void Spawn(NetworkedObject object);
    void Remove(std::int32_t viewId);

    Sender send;
    Clock clock;
    RoomCallbacks& reports;
    ServerFaultLog& faults;
    ObjectSpawner objectSpawner;
    ObjectRemover objectRemover;

    bool inRoom = false;
    std::int32_t localActor = 0;
    int loadedLevel = -1;
    std::vector<HeldMessage> held;  // waiting for their scene, in arrival order
    std::map<std::int32_t, NetworkedObject> objects;
    std::int32_t nextViewSerial = 1;
    std::map<std::int32_t, std::uint32_t> carSequences;  // by view id: the last sequence sent
};

}  // namespace multiplayer
