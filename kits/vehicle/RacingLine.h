#pragma once
// The line a driver follows round a track: a polyline of points, each with the speed to hold there, open or
// closed. Distances along it are metres from the first point; on a closed line they wrap around. Built once, it
// keeps tables every kStationStep metres along its length, so that a driver reading it dozens of times a step pays
// O(1) a reading: the segment at each station, and how far the curvature ranges from one station to the next.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace vehicle {

class RacingLine {
public:
    struct Point {
        engine::Vec3 position{0.0f};  ///< (m)
        float targetSpeed = 0.0f;     ///< (km/h)
    };
    /// A place on the line: where it is and which way the line runs there, read with one lookup.
    struct Place {
        engine::Vec3 position{0.0f};                ///< (m) as PositionAt answers
        engine::Vec3 direction = engine::kForward;  ///< unit, as DirectionAt answers
        /// (m) how far `point` lies to the right (positive) or left of the line here.
        float OffsetOf(engine::Vec3 point) const;
    };

    RacingLine() = default;
    /// Points closer than 1 cm to the one before are dropped; a line needs two points left to be usable.
    RacingLine(std::vector<Point> points, bool closed);
    /// A line along `path` with speeds a car can hold: lateral grip (m/s²) limits each bend, braking (m/s²) limits
    /// the approach to it, and no point is faster than topSpeed or slower than minSpeed (km/h).
    static RacingLine FromPath(const std::vector<engine::Vec3>& path, bool closed, float lateralGrip = 7.5f,
                               float braking = 6.0f, float topSpeedKmh = 150.0f, float minSpeedKmh = 20.0f);

    bool Usable() const { return points.size() >= 2; }
    bool Closed() const { return closed; }
    float Length() const { return length; }
    const std::vector<Point>& Points() const { return points; }

    /// A distance brought into 0..Length: wrapped on a closed line, clamped on an open one.
    float Wrap(float distance) const;
    /// The distance along the line of the point on it nearest to `position` (the ground plane only). With a
    /// hint (a distance from the last query) only the stretch within `window` metres of it is searched, so a
    /// line that passes close to itself is not mistaken for its other part.
    float Project(engine::Vec3 position, float hint = -1.0f, float window = 60.0f) const;
    engine::Vec3 PositionAt(float distance) const;
    /// Unit direction of travel at that distance.
    engine::Vec3 DirectionAt(float distance) const;
    /// PositionAt and DirectionAt of one distance, for readers that need both.
    Place PlaceAt(float distance) const;
    /// (km/h) interpolated between the points.
    float SpeedAt(float distance) const;
    /// (1/m) how sharply the line bends around that distance, positive for a right-hand bend, measured over
    /// `span` metres either side.
    float CurvatureAt(float distance, float span = 4.0f) const;
    /// (m) how far `position` lies to the right (positive) or left of the line at that distance.
    float Offset(engine::Vec3 position, float distance) const;

    /// (m) between the stations of the line's tables.
    static constexpr float kStationStep = 0.5f;
    /// (m) either side of a distance over which the bend table measures the line's curvature.
    static constexpr float kBendSpan = 6.0f;
    /// How CurvatureAt(distance, kBendSpan) compares with `limit` (1/m), always exactly as that computation would
    /// answer: the bend table decides where the curvature between the stations round `distance` stays clear of the
    /// limit, the computation itself within a station or two of where it crosses the limit.
    std::partial_ordering CompareBend(float distance, float limit) const;
    /// Whether CompareBend(distance, curvature) > 0 or CompareBend(distance, -curvature) < 0: the line bends either
    /// way more sharply than `curvature` (1/m). One reading of the bend table and at most one computation.
    bool BendsBeyond(float distance, float curvature) const;
    /// SpeedAt(distance) and BendsBeyond(distance, curvature) from one lookup, for drivers that read both.
    struct SpeedReading {
        float speed = 0.0f;        ///< (km/h)
        bool bendsBeyond = false;
    };
    SpeedReading ReadSpeed(float distance, float curvature) const;

private:
    /// (1/m) the least and greatest curvature over kBendSpan between two stations, widened by what the samples
    /// taken to find them might have missed and by the rounding of the computation itself.
    struct BendRange {
        float low = 0.0f;
        float high = 0.0f;
    };

    /// A circle on the ground holding kBlockSegments consecutive segments, which lets Project pass over them.
    struct Block {
        engine::Vec2 centre{0.0f};  // (m) x and z
        float radius = 0.0f;        // (m)
    };
    static constexpr std::size_t kBlockSegments = 8;

    void BuildTables();
    /// The segment a binary search over the starts finds; builds the station table SegmentAt starts from.
    std::size_t SearchSegment(float wrapped) const;
    std::size_t SegmentAt(float distance) const { return SegmentOfWrapped(Wrap(distance)); }
    /// SegmentAt of a distance already brought into 0..Length.
    std::size_t SegmentOfWrapped(float wrapped) const;
    /// The same for a distance (not NaN) from the station before it.
    std::size_t SegmentFromStation(std::size_t station, float wrapped) const;
    /// (km/h) on segment i at `wrapped`, a distance within it.
    float SpeedOn(std::size_t i, float wrapped) const;
    /// BendsBeyond once the bend table's range round `distance` is read.
    bool BendsBeyondOn(const BendRange& range, float distance, float curvature) const;
    /// Where segment i reaches at `wrapped`, a distance within it.
    engine::Vec3 PositionOn(std::size_t i, float wrapped) const;
    /// The last station at or before a distance within 0..Length.
    std::size_t StationBefore(float wrapped) const;
    std::size_t SegmentCount() const { return closed ? points.size() : points.size() - 1; }
    const Point& Next(std::size_t i) const { return points[(i + 1) % points.size()]; }

    std::vector<Point> points;
    std::vector<float> starts;                   // distance at the start of each segment
    std::vector<float> segmentLengths;           // (m) of each segment in the ground plane
    std::vector<engine::Vec3> directions;        // unit direction of each segment in the ground plane
    std::vector<std::uint32_t> stationSegments;  // the segment holding each station
    std::vector<BendRange> bendRanges;           // from each station to the next
    std::vector<Block> blocks;                   // segment i is in block i / kBlockSegments
    float farthest = 0.0f;                       // (m) the largest coordinate of a point, x or z
    bool closed = false;
    float length = 0.0f;
};

}  // namespace vehicle
