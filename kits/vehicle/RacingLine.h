#pragma once
// The line a driver follows round a track: a polyline of points, each with the speed to hold there, open or
// closed. Distances along it are metres from the first point; on a closed line they wrap around. Built once, it
// keeps tables every kStationStep metres along its length, so that a driver reading it dozens of times a step pays
// O(1) a reading: the segment at each station, and how far the curvature ranges from one station to the next.

#include <algorithm>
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
    /// (km/h) a speed ReadSpeed never gives below within the station round `distance`, its rounding included, or 0
    /// where the table cannot tell: one lookup that lets a driver pass over readings that cannot be the slowest.
    float LeastSpeedNear(float distance) const;

    /// For a driver that reads the speed `toSpeed` x LeastSpeedNear (any units, to the square of which braking
    /// `braking` adds 2 b d over a distance d), and reads 0 from `stopFrom` on (an open line's stop, or infinity):
    /// for each station, a value no reading from anywhere in it onwards goes below, its square with what braking
    /// adds on the way to it. The speed plan stops reading once what it has found is below this.
    struct Envelope {
        std::vector<float> floors;  // per station, rounding already taken off
        float At(const RacingLine& line, float distance) const;
    };
    Envelope BrakingEnvelope(float toSpeed, float braking, float stopFrom) const;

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
    /// The table LeastSpeedNear reads; again whenever the points' speeds change.
    void BuildSpeedTable();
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
    /// Wrap of a distance outside 0..2 Length on a closed line.
    float WrapFar(float distance) const;
    /// What BendsBeyondOn leaves to the curvature computation itself.
    bool BendsBeyondComputed(bool rightUnsettled, bool leftUnsettled, float distance, float curvature) const;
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
    std::vector<float> leastSpeeds;              // (km/h) from each station to the next, as LeastSpeedNear gives
    std::vector<Block> blocks;                   // segment i is in block i / kBlockSegments
    float farthest = 0.0f;                       // (m) the largest coordinate of a point, x or z
    bool closed = false;
    float length = 0.0f;
};

// A driver reads the speed dozens of times a step, so the readings are inline; the rare cases are not.

inline float RacingLine::Wrap(float distance) const {
    if (!Usable()) return 0.0f;
    if (!closed) return std::clamp(distance, 0.0f, length);
    // fmod is exact, and so is taking the length off a distance within one to two lengths: the quick cases give
    // the same float.
    if (distance >= 0.0f && distance < length) return distance;
    if (distance >= length && distance < 2.0f * length) return distance - length;
    return WrapFar(distance);
}

inline std::size_t RacingLine::StationBefore(float wrapped) const {
    return std::min(static_cast<std::size_t>(wrapped / kStationStep), stationSegments.size() - 1);
}

inline std::size_t RacingLine::SegmentFromStation(std::size_t station, float d) const {
    // From the station's segment on to the last one starting at or before d, which is what the search finds. (The
    // station is never past d while its step is a power of two; the walk back keeps the answer should it be.)
    std::size_t i = stationSegments[station];
    while (i + 1 < starts.size() && starts[i + 1] <= d) ++i;
    while (i > 0 && starts[i] > d) --i;
    return i;
}

inline float RacingLine::SpeedOn(std::size_t i, float d) const {
    const float segmentLength = segmentLengths[i];
    const float t = segmentLength > 0.0f ? std::clamp((d - starts[i]) / segmentLength, 0.0f, 1.0f) : 0.0f;
    return points[i].targetSpeed + (Next(i).targetSpeed - points[i].targetSpeed) * t;
}

inline bool RacingLine::BendsBeyondOn(const BendRange& range, float distance, float curvature) const {
    // What the table settles of each comparison, as CompareBend decides it; the rest needs the computation.
    const bool rightYes = range.low > curvature, rightNo = !rightYes && range.high < curvature;
    const bool leftNo = range.low > -curvature, leftYes = !leftNo && range.high < -curvature;
    if (rightYes || leftYes) return true;
    if (rightNo && leftNo) return false;
    return BendsBeyondComputed(!rightNo, !leftNo, distance, curvature);
}

inline RacingLine::SpeedReading RacingLine::ReadSpeed(float distance, float curvature) const {
    const float d = Wrap(distance);
    // SpeedAt looks its segment up from d wrapped once more, which is d itself but for a distance that wrapped onto
    // the very end of a closed line (or NaN). There, and without tables, each answers on its own.
    if (!Usable() || bendRanges.empty() || !(Wrap(d) == d)) return {SpeedAt(distance), BendsBeyond(distance, curvature)};
    const std::size_t station = StationBefore(d);
    return {SpeedOn(SegmentFromStation(station, d), d),
            BendsBeyondOn(bendRanges[std::min(station, bendRanges.size() - 1)], distance, curvature)};
}

inline float RacingLine::LeastSpeedNear(float distance) const {
    const float d = Wrap(distance);
    // Where ReadSpeed would wrap once more (a distance onto the very end of a closed line), or for NaN, no bound.
    if (leastSpeeds.empty() || !(d >= 0.0f) || !(Wrap(d) == d)) return 0.0f;
    return leastSpeeds[std::min(StationBefore(d), leastSpeeds.size() - 1)];
}

inline float RacingLine::Envelope::At(const RacingLine& line, float distance) const {
    const float d = line.Wrap(distance);
    if (floors.empty() || !(d >= 0.0f)) return 0.0f;
    return floors[std::min(line.StationBefore(d), floors.size() - 1)];
}

}  // namespace vehicle
