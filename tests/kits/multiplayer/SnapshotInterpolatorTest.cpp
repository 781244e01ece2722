// Showing a remote car from its 20 Hz states: behind by the delay, smooth over a lost state, extrapolating
// only briefly, blending out corrections and jumping only for a respawn.

#include "kits/multiplayer/SnapshotInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace multiplayer {
namespace {

constexpr std::uint32_t kStepMs = 50;      // 20 Hz
constexpr std::uint64_t kLatencyMs = 30;   // sender to receiver
constexpr std::uint32_t kSenderStart = 5000;  // the sender's clock is not the receiver's

/// A car driving along +Z at `speed` m/s; the state it sends at sender time t.
CarState Driving(std::uint32_t sequence, std::uint32_t t, float speed = 10.0f, float z0 = 0.0f) {
    CarState state;
    state.viewId = 1001;
    state.sequence = sequence;
    state.sendTimeMs = t;
    state.position = {0.0f, 0.0f, z0 + speed * static_cast<float>(t - kSenderStart) / 1000.0f};
    state.linearVelocity = {0.0f, 0.0f, speed};
    state.throttle = 1.0f;
    return state;
}

/// The receiver's time at which a state sent at sender time t arrives.
std::uint64_t Arrival(std::uint32_t t) { return t - kSenderStart + 100000 + kLatencyMs; }

TEST(SnapshotInterpolatorTest, NothingIsShownBeforeTheFirstState) {
    SnapshotInterpolator car;
    EXPECT_FALSE(car.Sample(100000));
}

TEST(SnapshotInterpolatorTest, ASteadyStreamIsShownTheDelayBehindAndMovesSmoothly) {
    SnapshotInterpolator car;
    std::uint32_t sequence = 0;
    float previousZ = -1.0f;
    for (std::uint32_t t = kSenderStart; t < kSenderStart + 2000; t += kStepMs) {
        car.Push(Driving(++sequence, t), Arrival(t));
        // Frames at 60 Hz until the next state arrives.
        for (std::uint64_t now = Arrival(t); now < Arrival(t + kStepMs); now += 16) {
            const CarPose pose = *car.Sample(now);
            if (t < kSenderStart + 200) continue;  // the first states fill the buffer
            const float expectedZ = 10.0f * static_cast<float>(now - kLatencyMs - 100 - 100000) / 1000.0f;
            EXPECT_NEAR(pose.position.z, expectedZ, 0.02f) << "at " << now;
            EXPECT_FALSE(pose.extrapolated) << "at " << now;
            EXPECT_GT(pose.position.z, previousZ) << "the car never stops or steps back";
            previousZ = pose.position.z;
        }
    }
    EXPECT_LE(car.BufferedCount(), 4u) << "states behind the shown moment are let go";
}

TEST(SnapshotInterpolatorTest, AGapIsBridgedByExtrapolatingBrieflyThenTheCarHolds) {
    InterpolationSettings settings;
    SnapshotInterpolator car(settings);
    std::uint32_t sequence = 0;
    std::uint32_t t = kSenderStart;
    for (; t <= kSenderStart + 500; t += kStepMs) car.Push(Driving(++sequence, t), Arrival(t));
    const std::uint32_t last = t - kStepMs;
    // Nothing more arrives. Shown time passes the newest state 100 ms after it arrived.
    const CarPose atNewest = *car.Sample(Arrival(last) + 100);
    EXPECT_FALSE(atNewest.extrapolated);
    const CarPose carriedOn = *car.Sample(Arrival(last) + 200);
    EXPECT_TRUE(carriedOn.extrapolated);
    EXPECT_NEAR(carriedOn.position.z - atNewest.position.z, 1.0f, 0.05f) << "100 ms at 10 m/s";
    const CarPose held = *car.Sample(Arrival(last) + 2000);
    const float maxTravel = 10.0f * settings.maxExtrapolationMs / 1000.0f;
    EXPECT_NEAR(held.position.z - atNewest.position.z, maxTravel, 0.05f) << "it stops after the extrapolation limit";
}

TEST(SnapshotInterpolatorTest, AStateThatCorrectsTheExtrapolationIsBlendedInWithoutAJump) {
    SnapshotInterpolator car;
    std::uint32_t sequence = 0;
    std::uint32_t t = kSenderStart;
    for (; t <= kSenderStart + 500; t += kStepMs) car.Push(Driving(++sequence, t), Arrival(t));
    // The car braked hard during a 200 ms gap: from here on it moves at 2 m/s from where it was.
    const float zAtBrake = 10.0f * static_cast<float>(t - kStepMs - kSenderStart) / 1000.0f;
    std::uint64_t now = Arrival(t - kStepMs);
    float shownZ = car.Sample(now)->position.z;
    float largestStep = 0.0f;
    const std::uint32_t resume = t + 150;
    for (std::uint32_t s = resume; s < resume + 1500; s += kStepMs) {
        CarState slow = Driving(++sequence, s, 2.0f, 0.0f);
        slow.position.z = zAtBrake + 2.0f * static_cast<float>(s - (t - kStepMs)) / 1000.0f;
        for (; now < Arrival(s); now += 16) {
            const float z = car.Sample(now)->position.z;
            largestStep = std::max(largestStep, std::abs(z - shownZ));
            shownZ = z;
        }
        car.Push(slow, Arrival(s));
    }
    // At most a frame's travel at the old speed plus a share of the correction, never the whole error at once.
    EXPECT_LT(largestStep, 0.35f);
    const float settledZ = zAtBrake + 2.0f * static_cast<float>(now - kLatencyMs - 100 - 100000 - (t - kStepMs - kSenderStart)) / 1000.0f;
    EXPECT_NEAR(car.Sample(now)->position.z, settledZ, 0.05f) << "the correction has been blended out";
}

TEST(SnapshotInterpolatorTest, ARespawnFarAwayIsShownAtOnce) {
    SnapshotInterpolator car;
    std::uint32_t sequence = 0;
    std::uint32_t t = kSenderStart;
    for (; t <= kSenderStart + 500; t += kStepMs) car.Push(Driving(++sequence, t), Arrival(t));
    car.Sample(Arrival(t - kStepMs));
    for (int i = 0; i < 6; ++i, t += kStepMs) {
        CarState respawned = Driving(++sequence, t);
        respawned.position = {50.0f, 0.0f, 0.0f};
        respawned.linearVelocity = engine::Vec3(0.0f);
        car.Push(respawned, Arrival(t));
    }
    EXPECT_NEAR(car.Sample(Arrival(t))->position.x, 50.0f, 1e-3f) << "no slow slide across the track";
}

TEST(SnapshotInterpolatorTest, OldAndRepeatedStatesAreIgnored) {
    SnapshotInterpolator car;
    car.Push(Driving(1, kSenderStart), Arrival(kSenderStart));
    car.Push(Driving(2, kSenderStart + 50), Arrival(kSenderStart + 50));
    car.Push(Driving(2, kSenderStart + 50), Arrival(kSenderStart + 50));
    CarState stale = Driving(1, kSenderStart);
    stale.position.x = 99.0f;
    car.Push(stale, Arrival(kSenderStart + 60));
    EXPECT_EQ(car.BufferedCount(), 2u);
    EXPECT_EQ(car.Sample(Arrival(kSenderStart + 50) + 100)->position.x, 0.0f);
}

}  // namespace
}  // namespace multiplayer
