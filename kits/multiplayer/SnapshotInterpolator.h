#pragma once
// Shows another player's car from the states its owner sends 20 times a second: about 100 ms behind the
// newest state, so there is nearly always a state on either side to interpolate between; past the newest
// one it extrapolates with the velocities for a short while, then holds. When a late state shows that the
// extrapolation was off, the difference is blended out over a few frames instead of jumping, unless it is
// so large (a respawn) that the car must be put there at once.

#include <cstdint>
#include <deque>
#include <optional>

#include "kits/multiplayer/CarState.h"

namespace multiplayer {

struct InterpolationSettings {
    float delayMs = 100.0f;             ///< (ms) how far behind the sender's newest state the car is shown
    float maxExtrapolationMs = 250.0f;  ///< (ms) how long past the newest state the motion is carried on
    float snapDistance = 8.0f;          ///< (m) a correction larger than this is a jump, shown at once
    float correctionHalfLifeMs = 60.0f; ///< (ms) a remaining correction halves in this time
    float clockDriftRate = 0.02f;       ///< share of a later-than-expected arrival taken into the clock estimate
    std::size_t capacity = 32;          ///< states kept (1.6 s at 20 Hz)
};

/// The car as it is shown at one moment.
struct CarPose {
    engine::Vec3 position{0.0f};
    engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vec3 linearVelocity{0.0f};
    engine::Vec3 angularVelocity{0.0f};
    float steer = 0.0f;
    float throttle = 0.0f;
    float brake = 0.0f;
    bool handbrake = false;
    bool extrapolated = false;  ///< shown past the newest state received
};

class SnapshotInterpolator {
public:
    explicit SnapshotInterpolator(InterpolationSettings settings = {});

    /// Takes in a received state; one older than or as old as the newest one is ignored. receivedAtMs is the
    /// receiver's clock.
    void Push(const CarState& state, std::uint64_t receivedAtMs);
    /// The pose to show at the receiver's time nowMs; nothing before the first state.
    std::optional<CarPose> Sample(std::uint64_t nowMs);
    void Reset();

    std::size_t BufferedCount() const { return states.size(); }

private:
    /// The pose the states alone give at a time on the sender's clock, without the correction.
    CarPose Raw(double senderTimeMs) const;
    double SenderTime(std::uint64_t nowMs) const;

    InterpolationSettings settings;
    std::deque<CarState> states;  // by sender time, oldest first
    std::optional<double> clockOffsetMs;  // receiver time minus sender time, of the quickest arrivals
    // What was shown minus what the states now say, blended out over time.
    engine::Vec3 positionCorrection{0.0f};
    engine::Quat rotationCorrection{1.0f, 0.0f, 0.0f, 0.0f};
    std::optional<std::uint64_t> lastSampleMs;
};

}  // namespace multiplayer
