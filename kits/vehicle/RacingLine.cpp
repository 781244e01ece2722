#include "kits/vehicle/RacingLine.h"

#include <algorithm>
#include <cmath>

namespace vehicle {
namespace {

engine::Vec2 Flat(engine::Vec3 v) { return {v.x, v.z}; }

}  // namespace

RacingLine::RacingLine(std::vector<Point> input, bool closedLine) : closed(closedLine) {
    for (const Point& p : input) {
        if (!points.empty() && glm::distance(Flat(points.back().position), Flat(p.position)) < 0.01f) continue;
        points.push_back(p);
    }
    if (closed && points.size() > 2 && glm::distance(Flat(points.back().position), Flat(points.front().position)) < 0.01f)
        points.pop_back();
    if (points.size() < 2) {
        points.clear();
        closed = false;
        return;
    }
    starts.reserve(SegmentCount());
    for (std::size_t i = 0; i < SegmentCount(); ++i) {
        starts.push_back(length);
        length += glm::distance(Flat(points[i].position), Flat(Next(i).position));
    }
}

RacingLine RacingLine::FromPath(const std::vector<engine::Vec3>& path, bool closedLine, float lateralGrip,
                                float braking, float topSpeedKmh, float minSpeedKmh) {
    std::vector<Point> points;
    points.reserve(path.size());
    for (const engine::Vec3& p : path) points.push_back({p, topSpeedKmh});
    RacingLine line(std::move(points), closedLine);
    if (!line.Usable()) return line;

    const std::size_t n = line.points.size();
    const float top = topSpeedKmh / 3.6f;
    const float slowest = std::min(minSpeedKmh, topSpeedKmh) / 3.6f;
    std::vector<float> speed(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float at = i < line.starts.size() ? line.starts[i] : line.length;
        const float curvature = std::fabs(line.CurvatureAt(at));
        speed[i] = std::clamp(curvature > 1e-5f ? std::sqrt(lateralGrip / curvature) : top, slowest, top);
    }
    // Braking: walking backwards, no point may be faster than what brakes down to the next one. A closed line
    // takes two rounds, so the bend after the first point also slows the points before the last.
    for (int round = 0; round < (closedLine ? 2 : 1); ++round) {
        for (std::size_t k = closedLine ? 0 : 1; k < n; ++k) {
            const std::size_t i = n - 1 - k;
            const std::size_t next = (i + 1) % n;
            const float gap = glm::distance(Flat(line.points[i].position), Flat(line.points[next].position));
            speed[i] = std::min(speed[i], std::sqrt(speed[next] * speed[next] + 2.0f * braking * gap));
        }
    }
    for (std::size_t i = 0; i < n; ++i) line.points[i].targetSpeed = speed[i] * 3.6f;
    return line;
}

float RacingLine::Wrap(float distance) const {
    if (!Usable()) return 0.0f;
    if (!closed) return std::clamp(distance, 0.0f, length);
    float wrapped = std::fmod(distance, length);
    if (wrapped < 0.0f) wrapped += length;
    return wrapped;
}

std::size_t RacingLine::SegmentAt(float distance) const {
    const float d = Wrap(distance);
    const auto it = std::upper_bound(starts.begin(), starts.end(), d);
    return it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin()) - 1;
}

float RacingLine::Project(engine::Vec3 position, float hint, float window) const {
    if (!Usable()) return 0.0f;
    const engine::Vec2 p = Flat(position);
    float best = 0.0f, bestDistance = 1e30f;
    const auto consider = [&](std::size_t i) {
        const engine::Vec2 a = Flat(points[i].position), b = Flat(Next(i).position);
        const engine::Vec2 ab = b - a;
        const float segmentLength = glm::length(ab);
        const float t = segmentLength > 0.0f ? std::clamp(glm::dot(p - a, ab) / (segmentLength * segmentLength), 0.0f, 1.0f) : 0.0f;
        const float d = glm::distance(p, a + ab * t);
        if (d < bestDistance) {
            bestDistance = d;
            best = starts[i] + segmentLength * t;
        }
    };
    const std::size_t count = SegmentCount();
    if (hint < 0.0f || window * 2.0f >= length) {
        for (std::size_t i = 0; i < count; ++i) consider(i);
        return Wrap(best);
    }
    // Only the stretch within `window` of the hint: walk out from the hint's segment both ways until past it.
    const float at = Wrap(hint);
    const std::size_t centre = SegmentAt(at);
    consider(centre);
    const auto along = [&](std::size_t i) {  // distance along the line from the hint to segment i's nearer end
        const float segmentEnd = i + 1 < starts.size() ? starts[i + 1] : length;
        float gap = std::min(std::fabs(starts[i] - at), std::fabs(segmentEnd - at));
        if (closed) gap = std::min(gap, length - std::max(std::fabs(starts[i] - at), std::fabs(segmentEnd - at)));
        return gap;
    };
    for (int direction : {1, -1}) {
        for (std::size_t step = 1; step < count; ++step) {
            std::size_t i;
            if (closed) {
                i = (centre + count + static_cast<std::size_t>(direction) * step) % count;
            } else {
                const auto signedIndex = static_cast<long long>(centre) + direction * static_cast<long long>(step);
                if (signedIndex < 0 || signedIndex >= static_cast<long long>(count)) break;
                i = static_cast<std::size_t>(signedIndex);
            }
            if (along(i) > window) break;
            consider(i);
        }
    }
    return Wrap(best);
}

engine::Vec3 RacingLine::PositionAt(float distance) const {
    if (!Usable()) return engine::Vec3(0.0f);
    const float d = Wrap(distance);
    const std::size_t i = SegmentAt(d);
    const engine::Vec3 a = points[i].position, b = Next(i).position;
    const float segmentLength = glm::distance(Flat(a), Flat(b));
    const float t = segmentLength > 0.0f ? std::clamp((d - starts[i]) / segmentLength, 0.0f, 1.0f) : 0.0f;
    return glm::mix(a, b, t);
}

engine::Vec3 RacingLine::DirectionAt(float distance) const {
    if (!Usable()) return engine::kForward;
    const std::size_t i = SegmentAt(distance);
    const engine::Vec2 d = Flat(Next(i).position) - Flat(points[i].position);
    const float l = glm::length(d);
    return l > 0.0f ? engine::Vec3(d.x / l, 0.0f, d.y / l) : engine::kForward;
}

float RacingLine::SpeedAt(float distance) const {
    if (!Usable()) return 0.0f;
    const float d = Wrap(distance);
    const std::size_t i = SegmentAt(d);
    const float segmentLength = glm::distance(Flat(points[i].position), Flat(Next(i).position));
    const float t = segmentLength > 0.0f ? std::clamp((d - starts[i]) / segmentLength, 0.0f, 1.0f) : 0.0f;
    return points[i].targetSpeed + (Next(i).targetSpeed - points[i].targetSpeed) * t;
}

float RacingLine::CurvatureAt(float distance, float span) const {
    if (!Usable() || span <= 0.0f) return 0.0f;
    float before = distance - span, after = distance + span;
    if (!closed) {
        before = std::max(before, 0.0f);
        after = std::min(after, length);
    }
    const engine::Vec2 a = Flat(PositionAt(before)), m = Flat(PositionAt(distance)), b = Flat(PositionAt(after));
    // The circle through three points: curvature = 2 sin(angle at m) / |a - b|, signed by the turn.
    const engine::Vec2 u = m - a, v = b - m;
    const float cross = u.x * v.y - u.y * v.x;  // > 0 turns from +Z towards -X: a left turn on the ground
    const float chord = glm::distance(a, b);
    const float lu = glm::length(u), lv = glm::length(v);
    if (chord < 1e-4f || lu < 1e-4f || lv < 1e-4f) return 0.0f;
    return -2.0f * cross / (lu * lv * chord);
}

float RacingLine::Offset(engine::Vec3 position, float distance) const {
    const engine::Vec3 on = PositionAt(distance);
    const engine::Vec3 forward = DirectionAt(distance);
    const engine::Vec3 right{forward.z, 0.0f, -forward.x};
    return glm::dot(position - on, right);
}

}  // namespace vehicle
