#include "kits/multiplayer/SnapshotInterpolator.h"

#include <algorithm>
#include <cmath>

namespace multiplayer {
namespace {

engine::Vec3 Hermite(engine::Vec3 p0, engine::Vec3 v0, engine::Vec3 p1, engine::Vec3 v1, float s, float spanSeconds) {
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * spanSeconds * v0 + (-2 * s3 + 3 * s2) * p1 +
           (s3 - s2) * spanSeconds * v1;
}

engine::Quat Turn(engine::Quat rotation, engine::Vec3 angularVelocity, float seconds) {
    const float rate = glm::length(angularVelocity);
    if (rate < 1e-6f) return rotation;
    return glm::normalize(glm::angleAxis(rate * seconds, angularVelocity / rate) * rotation);
}

}  // namespace

SnapshotInterpolator::SnapshotInterpolator(InterpolationSettings settings) : settings(settings) {}

void SnapshotInterpolator::Reset() {
    states.clear();
    clockOffsetMs.reset();
    positionCorrection = engine::Vec3(0.0f);
    rotationCorrection = engine::Quat(1, 0, 0, 0);
    lastSampleMs.reset();
}

double SnapshotInterpolator::SenderTime(std::uint64_t nowMs) const {
    return static_cast<double>(nowMs) - *clockOffsetMs - settings.delayMs;
}

void SnapshotInterpolator::Push(const CarState& state, std::uint64_t receivedAtMs) {
    // Sequences are compared with wrap-around, as a long race could count past 2^32 states.
    if (!states.empty() && static_cast<std::int32_t>(state.sequence - states.back().sequence) <= 0) return;

    // What was shown last must stay where it was: the change the new state (and the clock estimate it brings)
    // makes to it becomes a correction.
    const bool hadShown = lastSampleMs.has_value() && !states.empty();
    CarPose before;
    if (hadShown) before = Raw(SenderTime(*lastSampleMs));

    // The quickest arrival fixes the clock offset; later arrivals nudge it, so it follows clock drift.
    const double offset = static_cast<double>(receivedAtMs) - static_cast<double>(state.sendTimeMs);
    if (!clockOffsetMs || offset < *clockOffsetMs)
        clockOffsetMs = offset;
    else
        *clockOffsetMs += (offset - *clockOffsetMs) * settings.clockDriftRate;

    states.push_back(state);
    while (states.size() > settings.capacity) states.pop_front();
    if (!hadShown) return;
    const CarPose after = Raw(SenderTime(*lastSampleMs));
    positionCorrection += before.position - after.position;
    rotationCorrection = glm::normalize(before.rotation * glm::inverse(after.rotation) * rotationCorrection);
    if (glm::length(positionCorrection) > settings.snapDistance) {
        positionCorrection = engine::Vec3(0.0f);
        rotationCorrection = engine::Quat(1, 0, 0, 0);
    }
}

std::optional<CarPose> SnapshotInterpolator::Sample(std::uint64_t nowMs) {
    if (states.empty()) return std::nullopt;
    if (lastSampleMs && nowMs > *lastSampleMs) {
        const float keep = std::exp2(-static_cast<float>(nowMs - *lastSampleMs) / settings.correctionHalfLifeMs);
        positionCorrection *= keep;
        rotationCorrection = glm::slerp(engine::Quat(1, 0, 0, 0), rotationCorrection, keep);
    }
    lastSampleMs = nowMs;
    CarPose pose = Raw(SenderTime(nowMs));
    pose.position += positionCorrection;
    pose.rotation = glm::normalize(rotationCorrection * pose.rotation);
    // States older than the one before the shown moment are not needed again.
    const double shown = SenderTime(nowMs);
    while (states.size() > 2 && states[1].sendTimeMs <= shown) states.pop_front();
    return pose;
}

CarPose SnapshotInterpolator::Raw(double t) const {
    CarPose pose;
    const CarState* from = &states.front();
    const CarState* to = nullptr;
    for (std::size_t i = 1; i < states.size(); ++i) {
        if (states[i].sendTimeMs >= t) {
            to = &states[i];
            break;
        }
        from = &states[i];
    }
    auto fill = [&pose](const CarState& s) {
        pose.position = s.position;
        pose.rotation = s.rotation;
        pose.linearVelocity = s.linearVelocity;
        pose.angularVelocity = s.angularVelocity;
        pose.steer = s.steer;
        pose.throttle = s.throttle;
        pose.brake = s.brake;
        pose.handbrake = s.handbrake;
    };
    if (t <= from->sendTimeMs) {  // older than anything kept: the oldest state
        fill(*from);
        return pose;
    }
    if (!to) {  // past the newest state: carry the motion on for a while, then hold
        fill(*from);
        const float seconds = static_cast<float>(std::min<double>(t - from->sendTimeMs, settings.maxExtrapolationMs)) / 1000.0f;
        pose.position += from->linearVelocity * seconds;
        pose.rotation = Turn(from->rotation, from->angularVelocity, seconds);
        pose.extrapolated = true;
        return pose;
    }
    const float span = static_cast<float>(to->sendTimeMs - from->sendTimeMs);
    if (span <= 0.0f) {  // two states stamped in the same millisecond: the newer one
        fill(*to);
        return pose;
    }
    const float s = static_cast<float>((t - from->sendTimeMs) / span);
    pose.position = Hermite(from->position, from->linearVelocity, to->position, to->linearVelocity, s, span / 1000.0f);
    pose.rotation = glm::slerp(from->rotation, to->rotation, s);
    pose.linearVelocity = glm::mix(from->linearVelocity, to->linearVelocity, s);
    pose.angularVelocity = glm::mix(from->angularVelocity, to->angularVelocity, s);
    pose.steer = glm::mix(from->steer, to->steer, s);
    pose.throttle = glm::mix(from->throttle, to->throttle, s);
    pose.brake = glm::mix(from->brake, to->brake, s);
    pose.handbrake = s < 0.5f ? from->handbrake : to->handbrake;
    return pose;
}

}  // namespace multiplayer
