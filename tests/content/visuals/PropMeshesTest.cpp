/*
 * Measures generated car, wheel and prop meshes instead of comparing them with stored vertices.
 * Rays probe where the car body has surface, signed volume shows which way closed shapes face, and
 * the alpha of the vertex colours separates painted parts from the rest. Each test builds its own
 * meshes, so the tests share no state and can run in any order.
 */
#include "content/visuals/PropMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "tests/support/MeshMeasures.h"

namespace {

using testing_support::SignedVolume;
using engine::Mesh;
using content::PropMeshes;
using engine::Vec3;

/// Distance along the ray to the nearest triangle it passes through (either side), if any.
std::optional<float> FirstHit(const Mesh& mesh, Vec3 origin, Vec3 direction) {
    std::optional<float> nearest;
    const auto& v = mesh.Vertices();
    const auto& i = mesh.Indices();
    for (std::size_t t = 0; t + 2 < i.size(); t += 3) {
        const Vec3 a = v[i[t]].position, b = v[i[t + 1]].position, c = v[i[t + 2]].position;
        const Vec3 e1 = b - a, e2 = c - a;
        // Möller-Trumbore intersection: u and w are the hit point's weights on b and c, and d is
        // how many lengths of direction lie before it. That is a distance in metres only if
        // direction has unit length, as the callers' axis vectors do.
        const Vec3 p = glm::cross(direction, e2);
        const float det = glm::dot(e1, p);
        // A determinant near zero means a ray parallel to the triangle or a triangle without area,
        // and dividing by it would give useless weights. Taking the magnitude lets both windings
        // through, so back faces count as hits too.
        if (std::abs(det) < 1e-9f) continue;
        const Vec3 s = origin - a;
        const float u = glm::dot(s, p) / det;
        const Vec3 q = glm::cross(s, e1);
        const float w = glm::dot(direction, q) / det;
        const float d = glm::dot(e2, q) / det;
        if (u < 0 || w < 0 || u + w > 1 || d <= 0) continue;
        if (!nearest || d < *nearest) nearest = d;
    }
    return nearest;
}

content::CarBodyShape DefaultCar() {
    // The vehicle kit's default chassis and wheel layout.
    content::CarBodyShape shape;
    shape.halfExtents = {0.9f, 0.45f, 2.2f};
    // With half the wheel width of 0.1125 added, the tyres reach x = 0.8925, just inside the
    // chassis half width of 0.9.
    shape.wheelCentres = {{-0.78f, -0.28f, 1.35f}, {0.78f, -0.28f, 1.35f}, {-0.78f, -0.28f, -1.3f}, {0.78f, -0.28f, -1.3f}};
    shape.wheelRadius = 0.33f;
    shape.wheelWidth = 0.225f;
    return shape;
}

TEST(PropMeshes, CarBodyLeavesArchesSoTheWheelsShowFromTheSide) {
    const content::CarBodyShape shape = DefaultCar();
    const auto body = PropMeshes::CarBody(shape);
    // The 0.78 repeats the sideways offset of the wheel centres in DefaultCar, so the two must
    // change together.
    const float outerFace = 0.78f + shape.wheelWidth * 0.5f;
    for (const Vec3& wheel : shape.wheelCentres) {
        const float side = wheel.x < 0 ? -1.0f : 1.0f;
        // Looking at the wheel from beside the car, level with its upper half: nothing of the body until
        // past the tyre's outer face.
        const Vec3 from{side * 3.0f, wheel.y + shape.wheelRadius * 0.6f, wheel.z};
        const auto hit = FirstHit(*body, from, {-side, 0, 0});
        ASSERT_TRUE(hit.has_value());
        // The hit must lie beyond 3 - 0.8925 + 0.01 = 2.1175, while a closed flank at x = 0.9
        // would be met at 2.1. Those 0.0175 are what tell an open arch from a covered wheel.
        EXPECT_GT(*hit, 3.0f - outerFace + 0.01f) << "the body covers the wheel at z " << wheel.z;
    }
    // Between the wheels the side of the body is where the chassis box ends.
    const auto flank = FirstHit(*body, {3.0f, -0.2f, 0.0f}, {-1, 0, 0});
    ASSERT_TRUE(flank.has_value());
    EXPECT_NEAR(*flank, 3.0f - shape.halfExtents.x, 1e-4f);
    EXPECT_GT(SignedVolume(*body), 0.0f) << "faces outwards";
}

TEST(PropMeshes, CarBodyPaintsTheBodyAndRoofButNotGlassOrLamps) {
    const auto body = PropMeshes::CarBody(DefaultCar());
    // Starts far below the car, so a body without a single painted vertex fails the roof check.
    float topPainted = -1e9f;
    bool glassOrLampSeen = false;
    for (const engine::MeshVertex& v : body->Vertices()) {
        if (v.color[3] == 255) topPainted = std::max(topPainted, v.position.y);
        if (v.color[3] == 0) glassOrLampSeen = true;
    }
    EXPECT_TRUE(glassOrLampSeen);
    EXPECT_NEAR(topPainted, body->Bounds().max.y, 1e-5f) << "the roof is painted";
    // The lamps sit on the nose (+Z) and the tail.
    EXPECT_GT(body->Bounds().max.z, 2.2f);
    EXPECT_LT(body->Bounds().min.z, -2.2f);
}

TEST(PropMeshes, WheelFitsItsSizeAndTakesItsSpokes) {
    content::WheelShape shape;
    shape.radius = 0.34f;
    shape.width = 0.25f;
    shape.rimRadius = 0.24f;
    // Zero makes the spokeless wheel only need some geometry; each later spoke count must then
    // beat the one before it.
    std::size_t previous = 0;
    for (const int spokes : {0, 5, 10}) {
        SCOPED_TRACE(spokes);
        shape.spokeCount = spokes;
        const auto wheel = PropMeshes::Wheel(shape);
        for (const engine::MeshVertex& v : wheel->Vertices()) {
            // The axle runs along x, so the radius is measured in the y-z plane and the width
            // along x, where parts may stand up to 0.05 proud of the tyre.
            ASSERT_LE(std::hypot(v.position.y, v.position.z), shape.radius + 1e-4f);
            ASSERT_LE(std::abs(v.position.x), shape.width * 0.5f + 0.05f);
            ASSERT_EQ(v.color[3], 0) << "wheels keep the colours of their model";
        }
        EXPECT_GT(wheel->Vertices().size(), previous) << "more spokes, more geometry";
        previous = wheel->Vertices().size();
    }
}

TEST(PropMeshes, PropsStandOnTheGroundAtTheirSize) {
    // Rows: the prop, its expected height, and whether it is made only of closed solids.
    struct Case {
        std::string name;
        std::shared_ptr<Mesh> mesh;
        float height;
        bool closed;
    };
    const Case cases[] = {
        {"street light", PropMeshes::StreetLight(8.0f, 2.0f), 8.0f, true},
        {"building", PropMeshes::Building({12.0f, 20.0f, 9.0f}, {0.7f, 0.6f, 0.5f, 1}), 20.2f, false},
        {"cone", PropMeshes::Cone(), 0.71f, true},
        {"barrel", PropMeshes::Barrel(), 0.9f, false},
        {"crate", PropMeshes::Crate(1.2f), 1.2f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.mesh->Empty());
        EXPECT_NEAR(c.mesh->Bounds().min.y, 0.0f, 0.02f);
        EXPECT_NEAR(c.mesh->Bounds().max.y, c.height, 0.03f);
        for (const engine::MeshVertex& v : c.mesh->Vertices()) {
            // One sum covers all three coordinates, because a NaN or an infinity in any of them
            // leaves the sum non-finite.
            ASSERT_TRUE(std::isfinite(v.position.x + v.position.y + v.position.z));
            ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
        }
        // Signed volume has a dependable sign only for a closed surface, so the rows marked as
        // open skip the check.
        if (c.closed) {
            EXPECT_GT(SignedVolume(*c.mesh), 0.0f);
        }
    }
    // The lamp hangs under the end of the arm.
    const Vec3 lamp = PropMeshes::StreetLightLampPosition(8.0f, 2.0f);
    // The arm reaches out along +Z, so its length of 2 is the lamp's z.
    EXPECT_NEAR(lamp.z, 2.0f, 1e-5f);
    EXPECT_LT(lamp.y, 8.0f - 0.2f);
}

}  // namespace
