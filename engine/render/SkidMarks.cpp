/*
 * Turns a stream of contact points into flat quads kept in a fixed-size ring. Extend looks up the
 * trail by its number, waits until the point has moved far enough, then builds a quad from the
 * trail's last edge to the new point and hands it to Push. End breaks a trail without touching
 * quads already laid. Each change to the quads raises the version.
 */
#include "engine/render/SkidMarks.h"

#include <algorithm>
#include <cmath>

#include "engine/render/EnabledList.h"

namespace engine {

void SkidMarks::OnEnable() { EnabledList<SkidMarks>::Add(*this); }
void SkidMarks::OnDisable() { EnabledList<SkidMarks>::Remove(*this); }

SkidMarks* SkidMarks::Find() {
    SkidMarks* first = nullptr;
    EnabledList<SkidMarks>::ForEach([&](SkidMarks& marks) {
        if (first == nullptr) first = &marks;
    });
    return first;
}

// The reference holds only until another trail is added, which may move the list's storage.
SkidMarks::Trail& SkidMarks::TrailOf(int id) {
    for (Trail& trail : trails)
        if (trail.id == id) return trail;
    trails.push_back({});
    trails.back().id = id;
    return trails.back();
}

void SkidMarks::Extend(int trailId, Vec3 point, float opacity, Vec3 groundNormal, float markWidth) {
    if (!std::isfinite(point.x + point.y + point.z)) return;
    Trail& trail = TrailOf(trailId);
    opacity = std::clamp(std::isfinite(opacity) ? opacity : 0.0f, 0.0f, 1.0f);
    // A zero or non-finite normal falls back to straight up.
    const float n2 = glm::dot(groundNormal, groundNormal);
    const Vec3 normal = n2 > 1e-8f && std::isfinite(n2) ? groundNormal / std::sqrt(n2) : Vec3(0.0f, 1.0f, 0.0f);
    const float half = (markWidth >= 0.0f ? markWidth : width) * 0.5f;
    const Vec3 lifted = point + normal * lift;
    if (!trail.active) {
        trail.active = true;
        trail.hasEdge = false;
        trail.last = lifted;
        trail.opacity = opacity;
        return;
    }
    const Vec3 move = lifted - trail.last;
    const float length = glm::length(move);
    // The last point is left alone, so short moves add up: at 0.08 m a call and a 0.2 m minimum,
    // the third call draws 0.24 m.
    if (length < std::max(minSegmentLength, 1e-3f)) return;
    // Across the direction of travel, on the ground: right = up x forward in the engine's axes.
    const Vec3 across = glm::cross(normal, move);
    const float acrossLength = glm::length(across);
    if (acrossLength < 1e-6f) {  // moving straight along the normal: nothing to draw on the ground
        trail.last = lifted;
        return;
    }
    const Vec3 side = across / acrossLength * half;
    // Later pieces start from the previous end edge instead, so the mark has no gaps in bends.
    if (!trail.hasEdge) {
        trail.left = trail.last - side;
        trail.right = trail.last + side;
    }
    Segment segment;
    segment.a0 = trail.left;
    segment.a1 = trail.right;
    segment.b0 = lifted - side;
    segment.b1 = lifted + side;
    segment.startOpacity = trail.opacity;
    segment.endOpacity = opacity;
    Push(segment);
    trail.left = segment.b0;
    trail.right = segment.b1;
    trail.hasEdge = true;
    trail.last = lifted;
    trail.opacity = opacity;
}

void SkidMarks::End(int trailId) {
    Trail& trail = TrailOf(trailId);
    trail.active = false;
    trail.hasEdge = false;
}

void SkidMarks::Clear() {
    segments.clear();
    trails.clear();
    next = 0;
    // Raised rather than reset, so the emptied list also counts as a change.
    ++version;
}

void SkidMarks::Push(const Segment& segment) {
    const std::size_t limit = Capacity();
    if (segments.size() > limit) {  // capacity lowered: start the ring over with the newest kept
        segments.clear();
        next = 0;
    }
    if (segments.size() < limit) {
        segments.push_back(segment);
        // At a limit of 16, the 16th piece sets this to 0, the oldest slot; the 17th overwrites
        // slot 0 and moves it to 1.
        next = segments.size() % limit;
    } else {
        segments[next] = segment;
        next = (next + 1) % limit;
    }
    ++version;
}

}  // namespace engine
