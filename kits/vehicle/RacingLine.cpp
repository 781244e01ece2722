#include "kits/vehicle/RacingLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Units.h"

namespace vehicle {
namespace {

constexpr std::size_t kBendSamples = 8;  // curvature samples between two stations when the bend table is built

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
    segmentLengths.reserve(SegmentCount());
    directions.reserve(SegmentCount());
    for (std::size_t i = 0; i < SegmentCount(); ++i) {
        starts.push_back(length);
        segmentLengths.push_back(glm::distance(Flat(points[i].position), Flat(Next(i).position)));
        length += segmentLengths.back();
        const engine::Vec2 d = Flat(Next(i).position) - Flat(points[i].position);
        const float l = glm::length(d);
        directions.push_back(l > 0.0f ? engine::Vec3(d.x / l, 0.0f, d.y / l) : engine::kForward);
    }
    BuildTables();
}

void RacingLine::BuildTables() {
    for (const Point& p : points)
        farthest = std::max({farthest, std::fabs(p.position.x), std::fabs(p.position.z)});
    // Each block's circle holds the ends of its segments, and so the segments between them.
    for (std::size_t first = 0; first < SegmentCount(); first += kBlockSegments) {
        const std::size_t end = std::min(first + kBlockSegments, SegmentCount());
        engine::Vec2 low = Flat(points[first].position), high = low;
        for (std::size_t i = first; i < end; ++i)
            for (const engine::Vec2 q : {Flat(points[i].position), Flat(Next(i).position)}) {
                low = glm::min(low, q);
                high = glm::max(high, q);
            }
        Block b{(low + high) * 0.5f, 0.0f};
        for (std::size_t i = first; i < end; ++i)
            for (const engine::Vec2 q : {Flat(points[i].position), Flat(Next(i).position)})
                b.radius = std::max(b.radius, glm::distance(b.centre, q));
        b.radius *= 1.0f + 1e-5f;  // its own rounding
        blocks.push_back(b);
    }

    const auto stations = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(length / kStationStep)));
    stationSegments.reserve(stations + 1);
    for (std::size_t k = 0; k <= stations; ++k) {
        const float at = std::min(static_cast<float>(k) * kStationStep, length);
        stationSegments.push_back(static_cast<std::uint32_t>(SearchSegment(at)));
    }

    std::vector<float> bend(stations * kBendSamples + 1);
    for (std::size_t j = 0; j < bend.size(); ++j) {
        const float at = static_cast<float>(j) * (kStationStep / static_cast<float>(kBendSamples));
        bend[j] = CurvatureAt(std::min(at, length), kBendSpan);
    }
    // A reading rounds at a few units in the last place of the largest coordinate or distance it works with, and
    // moving one of its three points δ across the chord moves the curvature by about 2δ/span².
    float extent = 3.0f * length;  // (m) a reading ahead may run a length or two past the end of a closed line
    for (const Point& p : points) extent = std::max({extent, std::fabs(p.position.x), std::fabs(p.position.z)});
    const float rounding = 8.0f / (kBendSpan * kBendSpan) * extent * std::numeric_limits<float>::epsilon() + 1e-6f;
    bendRanges.resize(stations);
    for (std::size_t k = 0; k < stations; ++k) {
        const std::size_t first = k * kBendSamples, last = first + kBendSamples;
        const auto [low, high] = std::minmax_element(bend.begin() + static_cast<std::ptrdiff_t>(first),
                                                     bend.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        // Between two samples the curvature strays from them by less than the largest change from one sample to
        // the next nearby: it is smooth between the corners of the line, and turns at each corner.
        float change = 0.0f;
        for (std::size_t j = first > 0 ? first - 1 : first; j < std::min(last + 1, bend.size() - 1); ++j)
            change = std::max(change, std::fabs(bend[j + 1] - bend[j]));
        bendRanges[k] = {*low - change - rounding, *high + change + rounding};
    }
    BuildSpeedTable();
}

void RacingLine::BuildSpeedTable() {
    // Between two stations the speed runs straight from point to point, so its least is at one of the two stations
    // or at a point between them. A reading rounds its interpolation by a few units in the last place of the
    // faster end: the margin takes care of that, and of the readings at the stations themselves.
    float fastest = 0.0f;
    for (const Point& p : points) fastest = std::max(fastest, std::fabs(p.targetSpeed));
    const float margin = 1e-4f * fastest;
    leastSpeeds.assign(bendRanges.size(), 0.0f);
    for (std::size_t k = 0; k < leastSpeeds.size(); ++k) {
        const float from = static_cast<float>(k) * kStationStep;
        const float to = k + 1 < leastSpeeds.size() ? static_cast<float>(k + 1) * kStationStep : length;
        float least = std::min(SpeedAt(from), SpeedAt(std::min(to, length)));
        for (std::size_t j = stationSegments[k] + 1; j <= stationSegments[k + 1] && j < points.size(); ++j)
            least = std::min(least, points[j].targetSpeed);
        leastSpeeds[k] = std::max(0.0f, least - margin);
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
    const float top = engine::MetresPerSecond(topSpeedKmh);
    const float slowest = engine::MetresPerSecond(std::min(minSpeedKmh, topSpeedKmh));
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
    for (std::size_t i = 0; i < n; ++i) line.points[i].targetSpeed = engine::Kmh(speed[i]);
    line.BuildSpeedTable();
    return line;
}

float RacingLine::WrapFar(float distance) const {
    float wrapped = std::fmod(distance, length);
    if (wrapped < 0.0f) wrapped += length;
    return wrapped;
}

std::size_t RacingLine::SearchSegment(float wrapped) const {
    const auto it = std::upper_bound(starts.begin(), starts.end(), wrapped);
    return it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin()) - 1;
}

std::size_t RacingLine::SegmentOfWrapped(float d) const {
    if (!(d >= 0.0f)) return SearchSegment(d);  // NaN
    return SegmentFromStation(StationBefore(d), d);
}

float RacingLine::Project(engine::Vec3 position, float hint, float window) const {
    if (!Usable()) return 0.0f;
    const engine::Vec2 p = Flat(position);
    float best = 0.0f, bestSquared = 1e30f;  // squared distances order the segments as the distances do
    const auto consider = [&](std::size_t i) {
        const engine::Vec2 a = Flat(points[i].position), b = Flat(Next(i).position);
        const engine::Vec2 ab = b - a;
        const float segmentLength = segmentLengths[i];
        const float t = segmentLength > 0.0f ? std::clamp(glm::dot(p - a, ab) / (segmentLength * segmentLength), 0.0f, 1.0f) : 0.0f;
        const engine::Vec2 offset = p - (a + ab * t);
        const float squared = glm::dot(offset, offset);
        if (squared < bestSquared) {
            bestSquared = squared;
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
    // A segment of a block that lies, all of it, clearly farther than the nearest point so far cannot win, so it is
    // not looked at: the answer stays the one the full walk gives. "Clearly" is by more than the rounding of the
    // distances, which grows with the coordinates.
    const float margin = 1e-3f + 1e-5f * std::max({farthest, std::fabs(p.x), std::fabs(p.y)});
    std::size_t block = blocks.size();
    float blockGap = 0.0f;  // (m) from p to the nearest point the current block could hold, less the margin
    const auto mayWin = [&](std::size_t i) {
        if (i / kBlockSegments != block) {
            block = i / kBlockSegments;
            blockGap = glm::distance(p, blocks[block].centre) - blocks[block].radius - margin;
        }
        return !(blockGap > 0.0f && blockGap * blockGap > bestSquared);
    };
    for (int direction : {1, -1}) {
        std::size_t i = centre;
        for (std::size_t step = 1; step < count; ++step) {
            if (direction > 0) {
                if (i + 1 == count && !closed) break;
                i = i + 1 == count ? 0 : i + 1;
            } else {
                if (i == 0 && !closed) break;
                i = i == 0 ? count - 1 : i - 1;
            }
            if (mayWin(i)) {
                if (along(i) > window) break;
                consider(i);
                continue;
            }
            // Nothing from here to the block's end can win. Where none of it lies farther from the hint than the
            // window either (no segment is farther along than its start, and the starts only grow within a block),
            // the walk passes over all of it at once. Where its last segment lies beyond the window, the walk one
            // segment at a time would stop in it, having looked at none of it: it stops here. Else it goes on one
            // segment at a time (near the end of a closed line).
            const std::size_t blockFirst = block * kBlockSegments;
            const std::size_t blockLast = std::min(blockFirst + kBlockSegments, count) - 1;
            const std::size_t run = std::min(direction > 0 ? blockLast - i : i - blockFirst, count - 1 - step);
            const std::size_t far = direction > 0 ? i + run : i - run;
            if (std::max(std::fabs(starts[i] - at), std::fabs(starts[far] - at)) <= window) {
                i = far;
                step += run;
            } else if (along(i) > window || along(far) > window) {
                break;
            }
        }
    }
    return Wrap(best);
}

engine::Vec3 RacingLine::PositionOn(std::size_t i, float d) const {
    const engine::Vec3 a = points[i].position, b = Next(i).position;
    const float segmentLength = segmentLengths[i];
    const float t = segmentLength > 0.0f ? std::clamp((d - starts[i]) / segmentLength, 0.0f, 1.0f) : 0.0f;
    return glm::mix(a, b, t);
}

engine::Vec3 RacingLine::PositionAt(float distance) const {
    if (!Usable()) return engine::Vec3(0.0f);
    const float d = Wrap(distance);
    return PositionOn(SegmentAt(d), d);
}

engine::Vec3 RacingLine::DirectionAt(float distance) const {
    if (!Usable()) return engine::kForward;
    return directions[SegmentAt(distance)];
}

RacingLine::Place RacingLine::PlaceAt(float distance) const {
    if (!Usable()) return {engine::Vec3(0.0f), engine::kForward};
    const float d = Wrap(distance);
    // PositionAt looks its segment up from d wrapped once more, which is d itself but for a distance that wrapped
    // onto the very end of a closed line (or NaN); DirectionAt from d. One lookup serves both but there.
    const float again = Wrap(d);
    const std::size_t i = SegmentOfWrapped(again);
    return {PositionOn(i, d), directions[again == d ? i : SegmentOfWrapped(d)]};
}

float RacingLine::Place::OffsetOf(engine::Vec3 point) const {
    const engine::Vec3 right{direction.z, 0.0f, -direction.x};
    return glm::dot(point - position, right);
}

float RacingLine::SpeedAt(float distance) const {
    if (!Usable()) return 0.0f;
    const float d = Wrap(distance);
    return SpeedOn(SegmentAt(d), d);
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

std::partial_ordering RacingLine::CompareBend(float distance, float limit) const {
    const float d = Wrap(distance);
    if (!bendRanges.empty() && d >= 0.0f) {
        const BendRange& range = bendRanges[std::min(StationBefore(d), bendRanges.size() - 1)];
        if (range.low > limit) return std::partial_ordering::greater;
        if (range.high < limit) return std::partial_ordering::less;
    }
    return CurvatureAt(distance, kBendSpan) <=> limit;
}

bool RacingLine::BendsBeyond(float distance, float curvature) const {
    const float d = Wrap(distance);
    if (bendRanges.empty() || !(d >= 0.0f))
        return CompareBend(distance, curvature) > 0 || CompareBend(distance, -curvature) < 0;
    return BendsBeyondOn(bendRanges[std::min(StationBefore(d), bendRanges.size() - 1)], distance, curvature);
}

RacingLine::Envelope RacingLine::BrakingEnvelope(float toSpeed, float braking, float stopFrom) const {
    Envelope envelope;
    const std::size_t n = leastSpeeds.size();
    if (n == 0 || !(toSpeed >= 0.0f) || !(braking >= 0.0f) || !std::isfinite(toSpeed * braking)) return envelope;
    // The least square in each station, and, walking backwards, the least square of any station from there on
    // with 2 b times the distance to it added (one station less than the distance, for the reading's place within
    // its own). A closed line repeats: two rounds leave the first one settled.
    std::vector<float> own(n);
    for (std::size_t k = 0; k < n; ++k) {
        const float speed = leastSpeeds[k] * toSpeed;
        own[k] = static_cast<float>(k + 1) * kStationStep >= stopFrom ? 0.0f : speed * speed;  // the stop may start in it
    }
    const float perStation = 2.0f * braking * kStationStep;
    // The last station reaches the end of the line, less than a whole step on.
    const float perLast = 2.0f * braking * std::max(0.0f, length - static_cast<float>(n - 1) * kStationStep);
    std::vector<float> ahead(n);  // least from station k's start on
    float later = closed ? std::numeric_limits<float>::infinity() : 0.0f;  // past an open line's end: the stop
    for (int round = 0; round < (closed ? 2 : 1); ++round)
        for (std::size_t i = n; i-- > 0;) {
            ahead[i] = std::min(own[i], later + (i + 1 == n ? perLast : perStation));
            later = ahead[i];
        }
    envelope.floors.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const float beyond = k + 1 < n ? ahead[k + 1] : (closed ? ahead[0] : 0.0f);
        const float least = std::min(own[k], beyond);
        // The squares a driver sums round at about a ten-thousandth of themselves, and its readings' places
        // round at a few millimetres along a line of kilometres: far less than what is taken off here.
        envelope.floors[k] = std::max(0.0f, least * (1.0f - 1e-4f) - 0.05f - 1e-5f * braking * length);
    }
    return envelope;
}

bool RacingLine::BendsBeyondComputed(bool rightUnsettled, bool leftUnsettled, float distance, float curvature) const {
    const float bend = CurvatureAt(distance, kBendSpan);
    return (rightUnsettled && bend > curvature) || (leftUnsettled && bend < -curvature);
}

float RacingLine::Offset(engine::Vec3 position, float distance) const { return PlaceAt(distance).OffsetOf(position); }

}  // namespace vehicle
