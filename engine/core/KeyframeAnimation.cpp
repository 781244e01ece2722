/*
 * Plays keyframed local poses by advancing a clock each frame, wrapping it when looping, and
 * writing the pose sampled at that moment to the owning object.
 */
#include "engine/core/KeyframeAnimation.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

PoseKey KeyframeAnimation::Sample(float time) const {
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front();
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const PoseKey& a = keys[i - 1];
        const PoseKey& b = keys[i];
        if (time <= b.time) {
            // Keys at 1 s and 3 s sampled at 1.5 s give t = 0.25.
            const float t = b.time > a.time ? (time - a.time) / (b.time - a.time) : 1.0f;
            return {time, glm::mix(a.position, b.position, t), glm::slerp(a.rotation, b.rotation, t)};
        }
    }
    return keys.back();
}

void KeyframeAnimation::OnEnable() { Apply(); }

void KeyframeAnimation::OnFrame() {
    elapsed += Time::Delta();
    // Wrapping keeps the remainder: 2.5 s with a last key at 2 s becomes 0.5 s.
    if (loop && !keys.empty() && keys.back().time > 0.0f) elapsed = std::fmod(elapsed, keys.back().time);
    Apply();
}

void KeyframeAnimation::Apply() {
    if (keys.empty()) return;
    const PoseKey pose = Sample(elapsed);
    Object().SetLocalPosition(pose.position);
    Object().SetLocalRotation(pose.rotation);
}

}  // namespace engine
