#pragma once
// Test scenery built in code, header only (the vehicle tests and the vehicle benchmark use it): a wide flat
// ground, and a small closed test circuit: a rounded rectangle run clockwise with a hairpin pocket on one side,
// a flat road 12 m wide with walls 3 m beyond its edges, and its racing line.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Units.h"
#include "engine/physics/Collider.h"
#include "kits/vehicle/RacingLine.h"

namespace vehicle_testing {

/// A square of road `halfSize` metres each way from the origin, top face at y = 0, on the "Road" layer: a triangle
/// mesh, so wheel rays stay exact kilometres out (a huge box makes Bullet's ray test imprecise).
inline engine::SceneObject& AddFlatGround(engine::Scene& scene, float halfSize = 3000.0f) {
    auto mesh = std::make_shared<engine::TriangleMesh>();
    mesh->vertices = {{-halfSize, 0, -halfSize}, {halfSize, 0, -halfSize}, {halfSize, 0, halfSize}, {-halfSize, 0, halfSize}};
    mesh->indices = {0, 3, 2, 0, 2, 1};
    engine::SceneObject& ground = scene.CreateObject("Ground");
    ground.SetLayer(engine::Layers::Index("Road"));
    ground.AddComponent<engine::MeshCollider>().mesh = mesh;
    return ground;
}

struct TestTrack {
    std::vector<engine::Vec3> centre;  ///< centre line, about 2 m apart, closed
    float halfWidth = 6.0f;            ///< (m) from the centre line to the road's edge
    float wallGap = 3.0f;              ///< (m) from the road's edge to the wall
    std::shared_ptr<const vehicle::RacingLine> line;
};

/// A centre line from straights (radius 0) and arcs (degrees, positive turning right), starting at the origin
/// heading +Z.
inline std::vector<engine::Vec3> TurtlePath(const std::vector<std::pair<float, float>>& pieces, float spacing = 2.0f) {
    std::vector<engine::Vec3> path{{0.0f, 0.0f, 0.0f}};
    float x = 0.0f, z = 0.0f, heading = 0.0f;  // heading 0 along +Z, positive towards +X
    for (const auto& [radiusOrLength, degrees] : pieces) {
        if (degrees == 0.0f) {
            const int n = std::max(1, static_cast<int>(std::round(radiusOrLength / spacing)));
            for (int i = 0; i < n; ++i) {
                x += std::sin(heading) * radiusOrLength / n;
                z += std::cos(heading) * radiusOrLength / n;
                path.push_back({x, 0.0f, z});
            }
        } else {
            const float angle = engine::Radians(degrees);
            const float arc = std::fabs(angle) * radiusOrLength;
            const int n = std::max(2, static_cast<int>(std::round(arc / spacing)));
            for (int i = 0; i < n; ++i) {
                const float mid = heading + angle / n * 0.5f;
                x += std::sin(mid) * arc / n;
                z += std::cos(mid) * arc / n;
                heading += angle / n;
                path.push_back({x, 0.0f, z});
            }
        }
    }
    path.pop_back();  // the loop closes onto the first point
    return path;
}

/// The clockwise loop: a 114 m straight, two 30 m corners, the hairpin pocket (15 m, 12 m, 15 m), two more
/// 30 m corners. About 590 m round.
inline TestTrack HairpinLoop() {
    TestTrack track;
    track.centre = TurtlePath({{114.056f, 0}, {30, 90}, {40, 0}, {30, 90}, {30, 0}, {15, -90}, {12, 180},
                               {15, -90}, {30, 0}, {30, 90}, {40, 0}, {30, 90}});
    track.line = std::make_shared<vehicle::RacingLine>(vehicle::RacingLine::FromPath(track.centre, true));
    return track;
}

/// Static wall boxes named "Wall" on both sides of a closed centre line.
inline void AddWalls(engine::Scene& scene, const TestTrack& track, float height = 1.2f) {
    const float distance = track.halfWidth + track.wallGap + 0.25f;
    const std::size_t n = track.centre.size();
    for (float side : {-1.0f, 1.0f}) {
        std::vector<engine::Vec3> offset;
        for (std::size_t i = 0; i < n; ++i) {
            const engine::Vec3 before = track.centre[(i + n - 1) % n], after = track.centre[(i + 1) % n];
            const engine::Vec3 forward = glm::normalize(after - before);
            const engine::Vec3 right{forward.z, 0.0f, -forward.x};
            offset.push_back(track.centre[i] + right * (side * distance));
        }
        for (std::size_t i = 0; i < n; i += 2) {
            const engine::Vec3 a = offset[i], b = offset[(i + 2) % n];
            const float length = glm::distance(a, b);
            if (length < 0.05f) continue;
            engine::SceneObject& wall = scene.CreateObject("Wall");
            wall.SetPose((a + b) * 0.5f + engine::Vec3(0.0f, height * 0.5f, 0.0f),
                         glm::angleAxis(std::atan2(b.x - a.x, b.z - a.z), engine::kUp));
            wall.AddComponent<engine::BoxCollider>().size = {0.5f, height, length + 0.6f};
        }
    }
}

}  // namespace vehicle_testing
