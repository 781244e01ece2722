#pragma once
// A track as authored: the road's centre line as control points of a closed spline, its width and walls, where
// the start grid, the speed-limit zones, the checkpoints and the props go, the intro camera's flight and the
// race settings. Positions along the lap are fractions 0..1 of its length from the start line.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/core/Resources.h"

namespace content {

struct SpeedLimitZoneData {
    float at = 0.0f;           ///< lap fraction of the zone's start
    float length = 40.0f;      ///< (m) along the road
    float speedLimit = 70.0f;  ///< (km/h)
};

struct PropData {
    std::string kind = "cone";  ///< "cone", "barrel" or "crate"
    float at = 0.0f;            ///< lap fraction
    float side = 1.0f;          ///< 1 right edge, -1 left edge (seen in the driving direction)
    float offset = 0.5f;        ///< (m) beyond the road's edge
    int count = 1;              ///< a row of this many, 2 m apart along the road
};

struct CameraKey {
    float time = 0.0f;           ///< (s)
    engine::Vec3 position{0.0f};  ///< (m) world
    engine::Vec3 lookAt{0.0f};    ///< (m) world point the camera faces
    float fieldOfView = 60.0f;    ///< (deg) vertical; the last key's should match the player camera's lens
};

/// A roofed stretch of road: the rain stops under it and its road stays dry.
struct CoverData {
    std::string kind = "tunnel";  ///< "tunnel" (walls and a roof) or "bridge" (a deck across on pillars)
    float at = 0.0f;              ///< lap fraction of its entrance
    float length = 60.0f;         ///< (m) along the road
};

/// An escape road: an opening in the wall on one side where a car that misses a bend runs straight on, off the
/// road's edge and onto the grass (off the track: it is put back on the grid).
struct RunOffData {
    float at = 0.0f;       ///< lap fraction of the opening's start
    float side = -1.0f;    ///< 1 right wall, -1 left wall (seen in the driving direction)
    float length = 30.0f;  ///< (m) along the road
};

/// Ambient cars on lanes of their own either side of the centre line, half of them against the race direction.
struct TrafficData {
    int vehicles = 0;              ///< most cars on the track at once; 0: no traffic
    float laneOffset = 3.5f;       ///< (m) from the centre line to the middle of each lane
    float cruiseSpeed = 40.0f;     ///< (km/h) on a straight; slower in bends
    float spawnSpacing = 30.0f;    ///< (m) between the spawn places along each lane
    std::vector<std::string> cars; ///< car template resources the traffic is built from
};

class TrackData : public engine::Asset {
public:
    static constexpr std::string_view kAssetType = "Track";

    std::string displayName;
    std::vector<engine::Vec2> controlPoints;  ///< (m) x, z of the centre line, in driving order; the loop closes
    float roadWidth = 12.0f;                  ///< (m)
    float wallDistance = 3.0f;                ///< (m) from the road's edge to the walls
    float wallHeight = 1.2f;                  ///< (m)
    float sampleSpacing = 2.0f;               ///< (m) between centre-line samples

    float targetTime = 100.0f;  ///< (s) race length
    float targetScore1 = 2500.0f;
    float targetScore2 = 5000.0f;
    float targetScore3 = 10000.0f;
    float speedLimit = 35.0f;   ///< (km/h) the track's default drift speed limit
    float countDown = 3.0f;     ///< (s) intro before the race starts
    bool isNight = false;
    bool rain = false;           ///< falling rain and a wet road outside the covers
    float roadFriction = 0.6f;   ///< surface friction of the road collider; below the dry 0.6 the tyres grip less

    float startAt = 0.02f;      ///< lap fraction of the start/finish line
    float gridSpacing = 8.0f;   ///< (m) between grid rows
    std::vector<float> checkpoints;  ///< lap fractions, start/finish excluded
    std::vector<SpeedLimitZoneData> speedLimitZones;
    std::vector<PropData> props;
    std::vector<CameraKey> introCamera;
    std::vector<CoverData> covers;
    std::vector<RunOffData> runOffs;
    TrafficData traffic;

    /// Fails (the loader logs it) on fewer than four control points, a non-positive width or spacing, fractions
    /// outside 0..1, intro keys out of time order,
    /// an unknown cover kind, a run-off on no side or of no length, or a traffic set-up without cars.
    static std::shared_ptr<TrackData> FromJson(const nlohmann::json& json);
};

}  // namespace content
