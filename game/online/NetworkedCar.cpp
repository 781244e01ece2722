/*
 * Sends the state of the player's own car at a fixed rate, and moves another player's car along
 * the states received for it. Bind decides which of the two the component does, and the fixed step
 * then branches to Send or Follow. Received states enter the interpolator in OnCarState, and
 * Follow samples it on the same client clock.
 */
#include "game/online/NetworkedCar.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "kits/vehicle/VehicleController.h"

namespace game {
namespace {

constexpr float kSendInterval = 1.0f / multiplayer::kCarStateRateHz;  // (s)

}  // namespace

void NetworkedCar::Bind(std::int32_t id, std::int32_t ownerActor, bool isMine) {
    bound = true;
    viewId = id;
    owner = ownerActor;
    mine = isMine;
    // States may arrive before the component's first enable: the object is spawned when its message comes.
    if (Object().ActiveInHierarchy()) Listen();
}

void NetworkedCar::Listen() {
    // Reached from both Bind and OnEnable, because either may come first; the last test keeps a
    // second call from registering twice.
    if (bound && !mine && !registration) registration.emplace(*this);
}

void NetworkedCar::OnEnable() { Listen(); }

void NetworkedCar::OnDisable() { registration.reset(); }

void NetworkedCar::OnDestroy() {
    if (!bound || mine) return;
    engine::Log::Info("online", "Car " + std::to_string(viewId) + " of another player: " + std::to_string(received) +
                                    " states received, " + std::to_string(static_cast<int>(farthest)) +
                                    " m from where it was first seen");
}

void NetworkedCar::OnCarState(std::int32_t /*sender*/, const multiplayer::CarState& state) {
    // The callback brings the states of other cars too, so the view id picks out this one's.
    if (state.viewId != viewId || !bound) return;
    ++received;
    if (!haveFirst) {
        firstPosition = state.position;
        haveFirst = true;
    }
    const engine::Vec3 moved = state.position - firstPosition;
    farthest = std::max(farthest, std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z));
    interpolator.Push(state, RoomService::Client().NowMs());
}

void NetworkedCar::OnFixedStep() {
    if (!bound || !RoomService::HasClient()) return;
    if (mine)
        Send();
    else
        Follow();
}

void NetworkedCar::Send() {
    sinceSent += engine::Time::kFixedDelta;
    if (sinceSent < kSendInterval) return;
    // Subtracting instead of zeroing carries the remainder over, so the average rate holds. At 20
    // Hz the interval is 0.05 s; with steps of 0.02 s, say, a send at 0.06 would leave 0.01 for
    // the next.
    sinceSent -= kSendInterval;
    const auto* car = Object().FindComponent<vehicle::VehicleController>();
    if (!car) return;
    const vehicle::VehicleState now = car->CaptureState();
    const vehicle::VehicleInputs inputs = car->AppliedInputs();
    multiplayer::CarState state;
    state.viewId = viewId;
    state.position = now.position;
    state.rotation = now.rotation;
    state.linearVelocity = now.linearVelocity;
    state.angularVelocity = now.angularVelocity;
    state.steer = inputs.steer;
    state.throttle = inputs.throttle;
    state.brake = inputs.brake;
    // The handbrake travels as on or off: 0.8 arrives as 1, while 0.5 arrives as 0.
    state.handbrake = inputs.handbrake > 0.5f;
    if (RoomService::Client().SendCarState(state)) ++sent;
}

void NetworkedCar::Follow() {
    auto* car = Object().FindComponent<vehicle::VehicleController>();
    if (!car || !car->Dynamics()) return;
    const std::optional<multiplayer::CarPose> pose = interpolator.Sample(RoomService::Client().NowMs());
    if (!pose) return;
    // Starts from the car's current state, so whatever the pose does not carry keeps its value.
    vehicle::VehicleState shown = car->CaptureState();
    shown.position = pose->position;
    shown.rotation = pose->rotation;
    shown.linearVelocity = pose->linearVelocity;
    shown.angularVelocity = pose->angularVelocity;
    car->RestoreState(shown);
    car->inputs = {pose->steer, pose->throttle, pose->brake, pose->handbrake ? 1.0f : 0.0f};
}

}  // namespace game
