#pragma once
// One car's state as its owner sends it 20 times a second on the unreliable channel: pose, velocities and
// the driver's inputs, stamped with the sender's clock so the receivers can place it in time.

#include <cstdint>

#include "engine/core/Math.h"

namespace multiplayer {

struct CarState {
    std::int32_t viewId = 0;       ///< the networked object this is the state of
    std::uint32_t sequence = 0;    ///< counts up by one per state sent; older states are ignored
    std::uint32_t sendTimeMs = 0;  ///< (ms) the sender's clock when it was sent
    engine::Vec3 position{0.0f};         ///< (m)
    engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vec3 linearVelocity{0.0f};   ///< (m/s)
    engine::Vec3 angularVelocity{0.0f};  ///< (rad/s)
    float steer = 0.0f;     ///< -1 full left .. 1 full right
    float throttle = 0.0f;  ///< 0..1
    float brake = 0.0f;     ///< 0..1
    bool handbrake = false;

    friend bool operator==(const CarState&, const CarState&) = default;
};

/// How often an owner sends its car's state.
inline constexpr float kCarStateRateHz = 20.0f;

}  // namespace multiplayer
