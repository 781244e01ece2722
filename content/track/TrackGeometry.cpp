/*
 * Samples a closed centre line at even arc-length steps and derives everything else from those
 * samples: interpolated lookups, road and kerb meshes, wall boxes and cover flags. The constructor
 * fills samples and length once, and the other methods only read them. Places in the track data
 * are lap fractions counted from startAt, so they are scaled by length and wrapped into distances
 * from the first control point. The track data is held by reference and must outlive this object.
 */
#include "content/track/TrackGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace content {
namespace {

using engine::Vec2;
using engine::Vec3;

// Passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents, so neighbouring
// segments join without a kink.
Vec2 CatmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

Vec3 RightOf(Vec3 forward) { return {forward.z, 0.0f, -forward.x}; }  // +X is right of +Z

// std::fmod keeps the sign of value, so a negative remainder is moved up by one period: Wrap(-10,
// 100) gives 90.
float Wrap(float value, float period) {
    const float wrapped = std::fmod(value, period);
    return wrapped < 0.0f ? wrapped + period : wrapped;
}

}  // namespace

// Needs a sampleSpacing above zero and control points that span a loop of non-zero length, since
// the steps below divide by the spacing and normalise differences of positions.
TrackGeometry::TrackGeometry(const TrackData& trackData) : data(trackData) {
    // A dense polyline of the closed spline, then even resampling by arc length.
    const auto& points = data.controlPoints;
    const std::size_t n = points.size();
    constexpr int kDense = 64;
    std::vector<Vec2> dense;
    dense.reserve(n * kDense + 1);
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < kDense; ++k)
            dense.push_back(CatmullRom(points[(i + n - 1) % n], points[i], points[(i + 1) % n], points[(i + 2) % n],
                                       static_cast<float>(k) / kDense));
    // Repeating the first point makes the closing chord count towards the length and gives the
    // last stretch an end to interpolate to.
    dense.push_back(dense.front());

    std::vector<float> cumulative(dense.size(), 0.0f);
    for (std::size_t i = 1; i < dense.size(); ++i) cumulative[i] = cumulative[i - 1] + glm::distance(dense[i - 1], dense[i]);
    const float denseLength = cumulative.back();
    // The count is whole, so the real step differs slightly from sampleSpacing: 1003 m at 2 m
    // gives 502 samples about 1.998 m apart.
    const int count = std::max(8, static_cast<int>(std::round(denseLength / data.sampleSpacing)));
    length = denseLength;

    // Targets only grow, so the cursor never goes back and one pass over the polyline serves all
    // samples.
    std::size_t cursor = 0;
    for (int i = 0; i < count; ++i) {
        const float target = denseLength * static_cast<float>(i) / static_cast<float>(count);
        while (cursor + 1 < dense.size() && cumulative[cursor + 1] < target) ++cursor;
        const float span = cumulative[cursor + 1] - cumulative[cursor];
        // With cumulative lengths 10.0 and 10.5, a target of 10.2 gives t = 0.4; a zero span would
        // divide by zero.
        const float t = span > 0.0f ? (target - cumulative[cursor]) / span : 0.0f;
        const Vec2 p = glm::mix(dense[cursor], dense[cursor + 1], t);
        TrackSample sample;
        sample.position = {p.x, 0.0f, p.y};
        sample.distance = target;
        samples.push_back(sample);
    }
    // Directions need both neighbours' positions, hence a second pass; the modulo joins the last
    // sample to the first.
    for (int i = 0; i < count; ++i) {
        const Vec3 next = samples[(i + 1) % count].position;
        const Vec3 previous = samples[(i + count - 1) % count].position;
        samples[i].forward = glm::normalize(next - previous);
        samples[i].right = RightOf(samples[i].forward);
    }
    for (int i = 0; i < count; ++i) {
        const TrackSample& a = samples[(i + count - 1) % count];
        const TrackSample& b = samples[(i + 1) % count];
        // Sine and cosine of the heading change from the previous to the next sample, giving a
        // signed angle that is positive to the right. A turn of 0.1 rad at 2 m spacing yields
        // 0.025 per metre.
        const float turn = std::atan2(glm::dot(b.forward, a.right), glm::dot(b.forward, a.forward));
        samples[i].curvature = turn / (2.0f * data.sampleSpacing);
    }
}

TrackSample TrackGeometry::AtDistance(float metres) const {
    const float d = Wrap(metres, length);
    const float step = length / static_cast<float>(samples.size());
    const auto index = static_cast<std::size_t>(d / step) % samples.size();
    const TrackSample& a = samples[index];
    const TrackSample& b = samples[(index + 1) % samples.size()];
    // With a step of 2 m, d = 7 picks sample 3 at 6 m and t = 0.5. Only a.distance is used,
    // because b may be sample 0 again.
    const float t = std::clamp((d - a.distance) / step, 0.0f, 1.0f);
    TrackSample out;
    out.position = glm::mix(a.position, b.position, t);
    // A mix of two differing unit vectors is shorter than one, so it is normalised again, and
    // right is rebuilt from it to stay perpendicular.
    out.forward = glm::normalize(glm::mix(a.forward, b.forward, t));
    out.right = RightOf(out.forward);
    out.distance = d;
    out.curvature = glm::mix(a.curvature, b.curvature, t);
    return out;
}

// The sum may exceed one lap: startAt 0.9 plus 0.25 wraps to 0.15 of the length.
TrackSample TrackGeometry::AtLap(float lapFraction) const { return AtDistance((data.startAt + lapFraction) * length); }

// Scans every sample and ignores height. The result is a sample's own distance, not interpolated,
// and is counted from the first control point rather than the start line.
float TrackGeometry::NearestDistance(Vec3 point) const {
    float best = std::numeric_limits<float>::max();
    float distance = 0.0f;
    for (const TrackSample& sample : samples) {
        const Vec3 offset = point - sample.position;
        const float d2 = offset.x * offset.x + offset.z * offset.z;
        if (d2 < best) {
            best = d2;
            distance = sample.distance;
        }
    }
    return distance;
}

// The empty function tests as false in the other overload, so no step is skipped.
engine::TriangleMesh TrackGeometry::RoadMesh(float verge) const { return RoadMesh(verge, {}); }

engine::TriangleMesh TrackGeometry::RoadMesh(float verge, const std::function<bool(std::size_t)>& keep) const {
    engine::TriangleMesh mesh;
    const float half = data.roadWidth * 0.5f + verge;
    for (const TrackSample& sample : samples) {
        mesh.vertices.push_back(sample.position - sample.right * half);
        mesh.vertices.push_back(sample.position + sample.right * half);
    }
    const auto count = static_cast<unsigned>(samples.size());
    for (unsigned i = 0; i < count; ++i) {
        // Skipping drops only the triangles. Both vertices of every sample stay, so left is always
        // 2 * i and right 2 * i + 1.
        if (keep && !keep(i)) continue;
        const unsigned j = (i + 1) % count;
        const unsigned l0 = 2 * i, r0 = 2 * i + 1, l1 = 2 * j, r1 = 2 * j + 1;
        // Wound so that cross(b - a, c - a) points up: left, next left, right.
        mesh.indices.insert(mesh.indices.end(), {l0, l1, r0, r0, l1, r1});
    }
    return mesh;
}

std::vector<bool> TrackGeometry::CoveredSamples() const {
    std::vector<bool> covered(samples.size(), false);
    for (const CoverData& cover : data.covers) {
        const float entrance = Wrap((data.startAt + cover.at) * length, length);
        // Wrapping the offset handles a cover that spans the first control point: on a 1000 m loop
        // with the entrance at 990, a sample at 5 lies 15 m inside.
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (Wrap(samples[i].distance - entrance, length) < cover.length) covered[i] = true;
    }
    return covered;
}

engine::TriangleMesh TrackGeometry::KerbMesh(float kerbWidth) const {
    engine::TriangleMesh mesh;
    const float half = data.roadWidth * 0.5f;
    const auto count = static_cast<unsigned>(samples.size());
    for (float side : {-1.0f, 1.0f}) {
        // The second side's vertices follow the first's, so its indices start at this offset.
        const auto base = static_cast<unsigned>(mesh.vertices.size());
        for (const TrackSample& sample : samples) {
            const Vec3 lift{0.0f, 0.02f, 0.0f};  // just above the road so it is never hidden by it
            mesh.vertices.push_back(sample.position + sample.right * (side * half) + lift);
            mesh.vertices.push_back(sample.position + sample.right * (side * (half + kerbWidth)) + lift);
        }
        for (unsigned i = 0; i < count; ++i) {
            const unsigned j = (i + 1) % count;
            const unsigned a0 = base + 2 * i, b0 = base + 2 * i + 1, a1 = base + 2 * j, b1 = base + 2 * j + 1;
            // On the left the outer vertex b is the leftmost, on the right the inner vertex a is;
            // swapping their roles keeps both strips facing up.
            if (side < 0.0f)
                mesh.indices.insert(mesh.indices.end(), {b0, b1, a0, a0, b1, a1});
            else
                mesh.indices.insert(mesh.indices.end(), {a0, a1, b0, b0, a1, b1});
        }
    }
    return mesh;
}

std::vector<WallSegment> TrackGeometry::Walls(float pieceLength) const {
    std::vector<WallSegment> walls;
    constexpr float kThickness = 0.6f;
    // Half the thickness is added because this places the box's middle; the inner face then stands
    // exactly wallDistance from the road's edge.
    const float offset = data.roadWidth * 0.5f + data.wallDistance + kThickness * 0.5f;
    // At least one, or the loop below would never advance; 6 m pieces at 2 m spacing span three
    // samples.
    const std::size_t stride = std::max<std::size_t>(1, static_cast<std::size_t>(std::round(pieceLength / data.sampleSpacing)));
    for (float side : {-1.0f, 1.0f}) {
        for (std::size_t i = 0; i < samples.size(); i += stride) {
            const TrackSample& a = samples[i];
            // The last piece may wrap past sample 0 and overlap the first one, which leaves no gap
            // in the loop.
            const TrackSample& b = samples[(i + stride) % samples.size()];
            if (InRunOff(a.distance, side) || InRunOff(b.distance, side)) continue;
            const Vec3 start = a.position + a.right * (side * offset);
            const Vec3 end = b.position + b.right * (side * offset);
            const Vec3 along = end - start;
            const float pieceLengthNow = glm::length(along);
            // Coinciding ends give no direction to turn the box to.
            if (pieceLengthNow < 1e-3f) continue;
            WallSegment wall;
            wall.center = (start + end) * 0.5f + Vec3(0.0f, data.wallHeight * 0.5f, 0.0f);
            // A little longer than the gap so that pieces overlap at the joints of a bend.
            wall.size = {kThickness, data.wallHeight, pieceLengthNow + kThickness};
            // Turns the box's local z axis, which carries its length, along the piece.
            wall.rotation = glm::angleAxis(std::atan2(along.x, along.z), engine::kUp);
            walls.push_back(wall);
        }
    }
    return walls;
}

// The side is compared for equality, so run-off data must use the same -1 (left) or 1 (right) that
// Walls passes.
bool TrackGeometry::InRunOff(float distance, float side) const {
    for (const RunOffData& runOff : data.runOffs) {
        const float entrance = Wrap((data.startAt + runOff.at) * length, length);
        if (runOff.side == side && Wrap(distance - entrance, length) < runOff.length) return true;
    }
    return false;
}

engine::TriangleMesh TrackGeometry::WallMesh(float pieceLength) const {
    engine::TriangleMesh mesh;
    // Corners of a unit box, then its six faces as two triangles each, wound to face outwards.
    static constexpr float kCorner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static constexpr unsigned kFaces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                               {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
    for (const WallSegment& wall : Walls(pieceLength)) {
        // Each wall piece adds eight vertices of its own, so face indices are shifted by those
        // already stored.
        const auto base = static_cast<unsigned>(mesh.vertices.size());
        // Corners sit at -1 and 1, hence the half: a size of 6.6 reaches 3.3 either way. Scaling
        // comes before rotation so the extents stay on the box's own axes.
        for (const auto& corner : kCorner)
            mesh.vertices.push_back(wall.center + wall.rotation * (Vec3(corner[0], corner[1], corner[2]) * wall.size * 0.5f));
        for (const auto& face : kFaces) mesh.indices.insert(mesh.indices.end(), {base + face[0], base + face[1], base + face[2]});
    }
    return mesh;
}

}  // namespace content
