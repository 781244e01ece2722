#pragma once
// A car of an online race. On its owner's side it sends the car's state 20 times a second (unreliably, a lost
// one is replaced by the next); on everybody else's it shows the car where those states put it, about 100 ms
// behind, through the snapshot interpolator.

#include <cstdint>
#include <optional>

#include "engine/core/Component.h"
#include "game/online/RoomCallbackRegistration.h"
#include "kits/multiplayer/SnapshotInterpolator.h"

namespace game {

class NetworkedCar : public engine::Component, public multiplayer::RoomCallbacks {
public:
    /// Call once, right after adding: the car's view id, its owner's actor number, whether it is ours. The
    /// states go through the runtime's room client.
    void Bind(std::int32_t viewId, std::int32_t owner, bool isMine);

    bool IsMine() const { return mine; }
    std::int32_t ViewId() const { return viewId; }
    std::int32_t Owner() const { return owner; }
    std::uint64_t StatesSent() const { return sent; }
    std::uint64_t StatesReceived() const { return received; }
    /// (m) the longest distance between the first received position and any later one.
    float DistanceReceived() const { return farthest; }

    void OnCarState(std::int32_t sender, const multiplayer::CarState& state) override;

protected:
    void OnEnable() override;
    void OnFixedStep() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Send();
    void Follow();

    void Listen();

    bool bound = false;
    std::int32_t viewId = 0;
    std::int32_t owner = 0;
    bool mine = false;
    std::optional<RoomCallbackRegistration> registration;  // another player's car hears its states
    float sinceSent = 0.0f;  // (s) of game time since the last state went out
    multiplayer::SnapshotInterpolator interpolator;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    bool haveFirst = false;
    engine::Vec3 firstPosition{0.0f};
    float farthest = 0.0f;
};

}  // namespace game
