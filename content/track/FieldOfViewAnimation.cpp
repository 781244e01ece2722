/*
 * Counts scaled time from the moment of enabling and writes the sampled angle to the camera on the
 * same object each frame. Without a camera only the clock runs.
 */
#include "content/track/FieldOfViewAnimation.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"

namespace content {

float FieldOfViewAnimation::Sample(float time) const {
    if (keys.empty()) return 60.0f;
    if (time <= keys.front().time) return keys.front().fieldOfView;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // The first key not before `time` ends the segment, so the keys must be sorted.
        if (time > keys[i].time) continue;
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        const float span = b.time - a.time;
        // From 60 degrees at 1 s to 40 at 3 s, time 2 gives t = 0.5 and 50 degrees.
        const float t = span > 0.0f ? (time - a.time) / span : 1.0f;
        return a.fieldOfView + (b.fieldOfView - a.fieldOfView) * t;
    }
    return keys.back().fieldOfView;
}

void FieldOfViewAnimation::OnEnable() {
    elapsed = 0.0f;
    // Applied at once, so the first key's angle does not wait for a frame update.
    if (engine::Camera* camera = Object().FindComponent<engine::Camera>()) camera->fieldOfView = Sample(0.0f);
}

void FieldOfViewAnimation::OnFrame() {
    elapsed += engine::Time::Delta();
    if (engine::Camera* camera = Object().FindComponent<engine::Camera>()) camera->fieldOfView = Sample(elapsed);
}

}  // namespace content
