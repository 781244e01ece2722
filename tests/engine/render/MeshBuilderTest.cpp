/*
 * Checks the geometry that MeshBuilder produces and the checks Mesh makes on its input. Most tests
 * add shapes to a builder, call Build and then walk the index list three at a time, testing
 * winding through FaceNormal and size through SignedVolume or the bounds. Winding matters
 * throughout: cross(b - a, c - a) has to point out of the solid, or along the normal of a flat
 * shape. The last test constructs Mesh directly, without a builder.
 */
#include "engine/render/MeshBuilder.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Units.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MeshMeasures.h"

namespace {

using testing_support::SignedVolume;
using engine::Mesh;
using engine::MeshBuilder;
using engine::Vec3;

constexpr engine::Color kWhite{1, 1, 1, 1};
using engine::kPi;

// Here `t` is the position of the triangle's first index, not the triangle's number, so callers
// step it by 3. The result is not normalised: its length is twice the triangle's area, and zero
// for a collapsed one.
Vec3 FaceNormal(const Mesh& mesh, std::size_t t) {
    const auto& v = mesh.Vertices();
    const auto& i = mesh.Indices();
    const Vec3 a = v[i[t]].position, b = v[i[t + 1]].position, c = v[i[t + 2]].position;
    return glm::cross(b - a, c - a);
}

Vec3 FaceCentre(const Mesh& mesh, std::size_t t) {
    const auto& v = mesh.Vertices();
    const auto& i = mesh.Indices();
    return (v[i[t]].position + v[i[t + 1]].position + v[i[t + 2]].position) / 3.0f;
}

TEST(MeshBuilder, SolidsFaceOutwardsAndEncloseTheirVolume) {
    // Each row: a convex solid round `centre`, and the volume it must enclose.
    struct Case {
        std::string name;
        std::function<void(MeshBuilder&)> build;
        // Must lie strictly inside the solid, since the facing test measures outwards from it. For
        // the cone, 0.75 is a quarter of its height of 3.
        Vec3 centre;
        // Boxes are given by half extents: {0.5, 1, 2} means sides of 1, 2 and 4, hence 8.
        float volume;
        // A 48-sided polygon with its corners on the circle has about 0.3% less area than the
        // circle, so round shapes get 1%.
        float tolerance;  // relative; round shapes are polygons
    };
    const engine::Quat turned = engine::RotationFromEulerDegrees({20.0f, 35.0f, -10.0f});
    const Case cases[] = {
        {"box", [](MeshBuilder& b) { b.AddBox({1, 2, 3}, {0.5f, 1.0f, 2.0f}, kWhite); }, {1, 2, 3}, 8.0f, 1e-4f},
        {"turned box", [&](MeshBuilder& b) { b.AddBox({0, 0, 0}, {1, 1, 1}, kWhite, turned); }, {0, 0, 0}, 8.0f, 1e-4f},
        // Frustum of a pyramid: h/3 (A1 + A2 + sqrt(A1 A2)) with A1 = 2*2, A2 = 1*1, h = 2.
        {"tapered box", [](MeshBuilder& b) { b.AddTaperedBox({0, 0, 0}, {1, 1}, {0.5f, 0.5f}, 1.0f, kWhite); },
         {0, 0, 0}, 2.0f / 3.0f * (4.0f + 1.0f + 2.0f), 1e-4f},
        {"cylinder along x", [](MeshBuilder& b) { b.AddCylinder({0, 1, 0}, {1, 0, 0}, 0.5f, 2.0f, 48, kWhite); },
         {0, 1, 0}, kPi * 0.25f * 2.0f, 0.01f},
        {"cone to a point", [](MeshBuilder& b) { b.AddCone({0, 0, 0}, {0, 1, 0}, 1.0f, 0.0f, 3.0f, 64, kWhite); },
         {0, 0.75f, 0}, kPi / 3.0f * 3.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder builder;
        c.build(builder);
        const auto mesh = builder.Build();
        ASSERT_FALSE(mesh->Empty());
        EXPECT_NEAR(SignedVolume(*mesh), c.volume, c.volume * c.tolerance);
        for (std::size_t t = 0; t < mesh->Indices().size(); t += 3) {
            const Vec3 n = FaceNormal(*mesh, t);
            // A collapsed triangle has no facing; its dot product of 0 would fail the strict
            // checks below.
            if (glm::length(n) < 1e-9f) continue;
            // On a convex solid, the line from an inner point to a face's centre leaves through
            // that face, so an outward normal has a positive dot product with it.
            ASSERT_GT(glm::dot(n, FaceCentre(*mesh, t) - c.centre), 0.0f) << "triangle " << t / 3 << " faces inwards";
            // Shading normals lean the same way as the face.
            for (int k = 0; k < 3; ++k)
                ASSERT_GT(glm::dot(mesh->Vertices()[mesh->Indices()[t + k]].normal, n), 0.0f);
        }
    }
}

TEST(MeshBuilder, DiscAndPlaneFaceTheirNormal) {
    const auto plane = MeshBuilder::Plane({2.0f, 3.0f});
    ASSERT_EQ(plane->TriangleCount(), 2u);
    // Two triangles make six indices; the ASSERT above keeps these reads in range.
    for (std::size_t t = 0; t < 6; t += 3) EXPECT_GT(FaceNormal(*plane, t).y, 0.0f);
    EXPECT_EQ(plane->Bounds().min, Vec3(-2, 0, -3));
    EXPECT_EQ(plane->Bounds().max, Vec3(2, 0, 3));

    // An inner radius of 0 gives a full disc and 0.4 a ring. The full disc is the delicate case,
    // as an inner edge shrunk to a point would leave zero-area triangles.
    for (const float inner : {0.0f, 0.4f}) {
        const Vec3 normal = glm::normalize(Vec3(1, 1, 0));
        const auto disc = MeshBuilder().AddDisc({0, 0, 0}, normal, inner, 1.0f, 24, kWhite).Build();
        for (std::size_t t = 0; t < disc->Indices().size(); t += 3) {
            const Vec3 n = FaceNormal(*disc, t);
            EXPECT_GT(glm::length(n), 1e-6f) << "no degenerate triangles";
            EXPECT_GT(glm::dot(n, normal), 0.0f);
        }
    }
}

TEST(MeshBuilder, TrianglesFromATrackMeshShadeSmoothlyAndSkipBadIndices) {
    // A road strip as the track gives it: y = 0, cross(b - a, c - a) up, one index out of range.
    struct Strip {
        std::vector<Vec3> vertices{{-1, 0, 0}, {-1, 0, 1}, {1, 0, 1}, {1, 0, 0}, {-1, 0, 2}, {1, 0, 2}};
        // Five triangles, of which the last names vertex 99 out of six and must be dropped,
        // leaving four. The first gives cross((0,0,1), (2,0,1)) = (0,2,0), which is up.
        std::vector<unsigned> indices{0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2, 3, 2, 99};
    } strip;
    const auto mesh = MeshBuilder().AddTriangleMesh(strip, {0.3f, 0.3f, 0.3f, 1}).Build();
    EXPECT_EQ(mesh->TriangleCount(), 4u);
    for (const engine::MeshVertex& v : mesh->Vertices()) EXPECT_NEAR(v.normal.y, 1.0f, 1e-6f);
    for (std::size_t t = 0; t < mesh->Indices().size(); t += 3) EXPECT_GT(FaceNormal(*mesh, t).y, 0.0f);

    // Kerb stripes: one colour per triangle.
    const auto kerb = MeshBuilder()
                          .AddTriangles(strip.vertices, strip.indices,
                                        [](std::size_t t) { return t % 2 ? engine::Color{1, 1, 1, 1} : engine::Color{1, 0, 0, 1}; })
                          .Build();
    ASSERT_EQ(kerb->TriangleCount(), 4u);
    EXPECT_EQ(kerb->Vertices()[0].color[1], 0);
    // Vertex 3 starts triangle 1, which is white. Colours per triangle need three vertices of
    // their own for each, even where the strip shares a corner.
    EXPECT_EQ(kerb->Vertices()[3].color[1], 255);
}

TEST(MeshBuilder, MirroredCopyStaysOutwardFacing) {
    const auto box = MeshBuilder::Box({1, 1, 1});
    const engine::Mat4 mirror = glm::scale(engine::Mat4(1.0f), Vec3(-1, 1, 1));
    const auto copy = MeshBuilder().AddMesh(*box, glm::translate(engine::Mat4(1.0f), Vec3(5, 0, 0)) * mirror).Build();
    // A mirror reverses the winding, so AddMesh has to swap it back; otherwise the signed volume
    // would come out as -8.
    EXPECT_NEAR(SignedVolume(*copy), 8.0f, 1e-4f);
    EXPECT_EQ(copy->Bounds().Center(), Vec3(5, 0, 0));
}

TEST(MeshBuilder, PaintMaskGoesIntoVertexAlpha) {
    MeshBuilder builder;
    // Paint applies to the shapes added after it, so the two boxes carry different masks in one
    // mesh.
    builder.Paint(1.0f).AddBox({0, 0, 0}, {1, 1, 1}, {0.5f, 0.25f, 2.0f, 1});
    builder.Paint(0.0f).AddBox({3, 0, 0}, {1, 1, 1}, {-1.0f, std::nanf(""), 1.0f, 1});
    const auto mesh = builder.Build();
    const auto& first = mesh->Vertices().front().color;
    // Channels are rounded, not cut off: 0.5 * 255 = 127.5 becomes 128, and 0.25 * 255 = 63.75
    // becomes 64.
    EXPECT_EQ(first[0], 128);
    EXPECT_EQ(first[1], 64);
    EXPECT_EQ(first[2], 255) << "clamped";
    EXPECT_EQ(first[3], 255) << "painted";
    const auto& last = mesh->Vertices().back().color;
    EXPECT_EQ(last[0], 0);
    EXPECT_EQ(last[1], 0) << "NaN reads as 0";
    // The box colour's own alpha of 1 does not reach the vertex; the mask takes its place.
    EXPECT_EQ(last[3], 0) << "keeps its own colour";
}

TEST(Mesh, BadTrianglesAreDroppedAndEveryChangeIsSeen) {
    testing_support::LogCapture log;
    std::vector<engine::MeshVertex> vertices(3);
    vertices[1].position = {1, 0, 0};
    vertices[2].position = {0, 2, -1};
    // Only the first triple survives: 7 is out of range for three vertices, and the trailing 2, 1
    // is not a whole triangle.
    Mesh mesh(vertices, {0, 1, 2, 0, 1, 7, 2, 1});
    EXPECT_EQ(mesh.Indices(), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_FALSE(engine::Log::Messages(engine::LogLevel::Warning).empty());
    EXPECT_EQ(mesh.Bounds().min, Vec3(0, 0, -1));
    EXPECT_EQ(mesh.Bounds().max, Vec3(1, 2, 0));
    const auto version = mesh.Version();
    mesh.SetData(vertices, {2, 1, 0});
    // The version must rise with new data, so a changed mesh can be told from the one seen before.
    EXPECT_GT(mesh.Version(), version);
    EXPECT_NE(Mesh().Id(), Mesh().Id());
}

}  // namespace
