#pragma once
// The shape of a track computed from its data: the centre line sampled at even spacing with its direction and
// curvature, the road surface as triangles and the wall segments.

#include <functional>
#include <vector>

#include "content/track/TrackData.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace content {

struct TrackSample {
    engine::Vec3 position{0.0f};  ///< (m) on the centre line, y = 0
    engine::Vec3 forward{0.0f};   ///< unit, the driving direction
    engine::Vec3 right{0.0f};     ///< unit, to the right of the driving direction
    float distance = 0.0f;        ///< (m) from the first control point along the centre line
    float curvature = 0.0f;       ///< (1/m) positive in a right-hand bend
};

/// One straight piece of wall: a box centred at `center`, turned to `rotation`.
struct WallSegment {
    engine::Vec3 center{0.0f};
    engine::Vec3 size{0.0f};  ///< (m) full extents: thickness, height, length
    engine::Quat rotation = engine::IdentityRotation();
};

class TrackGeometry {
public:
    explicit TrackGeometry(const TrackData& data);

    const std::vector<TrackSample>& Samples() const { return samples; }
    float Length() const { return length; }
    /// The centre line at a lap fraction of the track's start line (0 = start/finish), interpolated.
    TrackSample AtLap(float lapFraction) const;
    /// The centre line at a distance from the first control point, wrapping around the loop.
    TrackSample AtDistance(float metres) const;
    /// Distance along the centre line of the sample nearest to a point.
    float NearestDistance(engine::Vec3 point) const;

    /// The road surface at y = 0, widened by `verge` on each side, two triangles per sample step;
    /// cross(b - a, c - a) of each points up.
    engine::TriangleMesh RoadMesh(float verge = 0.0f) const;
    /// The same surface for only the steps from sample i to i + 1 that `keep` picks (a wet or a covered part).
    engine::TriangleMesh RoadMesh(float verge, const std::function<bool(std::size_t)>& keep) const;
    /// Per sample: whether it lies under one of the track's covers (from a cover's entrance, `length` along).
    std::vector<bool> CoveredSamples() const;
    /// Kerb strips along both edges, for drawing.
    engine::TriangleMesh KerbMesh(float kerbWidth) const;
    /// Walls on both sides, `wallDistance` beyond the road's edges, in pieces about `pieceLength` long; a piece that
    /// reaches into one of the track's run-offs on its side is left out.
    std::vector<WallSegment> Walls(float pieceLength = 6.0f) const;
    /// The same walls as one closed triangle mesh (a box per piece), outward faces by cross(b - a, c - a): one
    /// static object for the physics world instead of hundreds.
    engine::TriangleMesh WallMesh(float pieceLength = 6.0f) const;

private:
    /// Whether the centre-line distance (m) lies in a run-off opening of the wall on `side`.
    bool InRunOff(float distance, float side) const;

    const TrackData& data;
    std::vector<TrackSample> samples;
    float length = 0.0f;
};

}  // namespace content
