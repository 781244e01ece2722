/*
 * Gathers shapes into one growing vertex and index list, which Build turns into a Mesh. The Add
 * methods return the builder, so calls chain, and they append to what is there, so indices are
 * offset by the number of vertices already held. Boxes go through AddQuad, cylinders through
 * AddCone, and the caps of both cones and cylinders through AddDisc. A triangle a, b, c faces the
 * side that cross(b - a, c - a) points to; boxes, discs and cones order their corners so that this
 * is the outside.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Units.h"

namespace engine {
namespace {

/// Two unit vectors p, q across `axis` with cross(p, q) == axis.
void Frame(Vec3 axis, Vec3& p, Vec3& q) {
    // An axis near Y would make a cross product with Y almost zero, so X helps there instead. The
    // axis must have unit length; (0, 1, 0) gives p = (0, 0, -1) and q = (-1, 0, 0).
    const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    p = glm::normalize(glm::cross(axis, helper));
    q = glm::cross(axis, p);
}

Vec3 SafeNormalize(Vec3 v, Vec3 fallback) {
    const float length = glm::length(v);
    return length > 1e-12f ? v / length : fallback;
}

int ClampSegments(int segments) { return std::clamp(segments, 3, 128); }

/// The six faces of a box as (normal, u, v) in sign space, with cross(u, v) == normal.
struct FaceAxes {
    Vec3 n, u, v;
};
// The corners n-u-v, n+u-v, n+u+v, n-u+v run round a face so that AddQuad's cross product comes
// out along n. For +X they are (1,-1,-1), (1,1,-1), (1,1,1) and (1,-1,1).
constexpr std::array<FaceAxes, 6> kBoxFaces = {{
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
}};

}  // namespace

// The paint mask in force at this moment takes the place of the colour's alpha, so a change of
// paint affects only later vertices.
std::uint32_t MeshBuilder::Vertex(Vec3 position, Vec3 normal, Color color) {
    vertices.push_back({position, normal, Mesh::PackColor(color, paint)});
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

void MeshBuilder::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

MeshBuilder& MeshBuilder::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color) {
    // Sums the crosses of both halves, so a bent quad gets an average weighted by area; a quad of
    // no area falls back to up.
    const Vec3 n = SafeNormalize(glm::cross(b - a, c - a) + glm::cross(c - a, d - a), kUp);
    const std::uint32_t ia = Vertex(a, n, color);
    const std::uint32_t ib = Vertex(b, n, color);
    const std::uint32_t ic = Vertex(c, n, color);
    const std::uint32_t id = Vertex(d, n, color);
    Triangle(ia, ib, ic);
    Triangle(ia, ic, id);
    return *this;
}

MeshBuilder& MeshBuilder::AddBox(Vec3 center, Vec3 halfExtents, Color color, Quat rotation) {
    for (const FaceAxes& face : kBoxFaces) {
        const auto corner = [&](Vec3 sign) { return center + rotation * (sign * halfExtents); };
        AddQuad(corner(face.n - face.u - face.v), corner(face.n + face.u - face.v), corner(face.n + face.u + face.v),
                corner(face.n - face.u + face.v), color);
    }
    return *this;
}

MeshBuilder& MeshBuilder::AddTaperedBox(Vec3 center, Vec2 bottomHalfXZ, Vec2 topHalfXZ, float halfHeight, Color color,
                                        Quat rotation) {
    const auto corner = [&](Vec3 sign) {
        // The Vec2 holds half sizes along x and z, so its y is used for z. Sloping sides need no
        // special care, as AddQuad derives normals from the actual corners.
        const Vec2 half = sign.y < 0.0f ? bottomHalfXZ : topHalfXZ;
        return center + rotation * Vec3(sign.x * half.x, sign.y * halfHeight, sign.z * half.y);
    };
    for (const FaceAxes& face : kBoxFaces)
        AddQuad(corner(face.n - face.u - face.v), corner(face.n + face.u - face.v), corner(face.n + face.u + face.v),
                corner(face.n - face.u + face.v), color);
    return *this;
}

MeshBuilder& MeshBuilder::AddDisc(Vec3 center, Vec3 normal, float innerRadius, float outerRadius, int segments,
                                  Color color) {
    segments = ClampSegments(segments);
    const Vec3 n = SafeNormalize(normal, kUp);
    Vec3 p;
    Vec3 q;
    Frame(n, p, q);
    // From here vertices come in pairs, inner at even offsets and outer at odd ones.
    const std::uint32_t first = static_cast<std::uint32_t>(vertices.size());
    for (int i = 0; i < segments; ++i) {
        const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 dir = std::cos(angle) * p + std::sin(angle) * q;
        Vertex(center + dir * innerRadius, n, color);
        Vertex(center + dir * outerRadius, n, color);
    }
    for (int i = 0; i < segments; ++i) {
        const std::uint32_t in0 = first + static_cast<std::uint32_t>(2 * i);
        // The last segment wraps to the first pair: with 3 segments, i = 2 joins offsets 4 and 5
        // to 0 and 1.
        const std::uint32_t in1 = first + static_cast<std::uint32_t>(2 * ((i + 1) % segments));
        Triangle(in0, in0 + 1, in1 + 1);
        // Without a hole both inner points coincide, and this triangle would have no area.
        if (innerRadius > 0.0f) Triangle(in0, in1 + 1, in1);
    }
    return *this;
}

MeshBuilder& MeshBuilder::AddCone(Vec3 base, Vec3 axis, float baseRadius, float topRadius, float height, int segments,
                                  Color color) {
    segments = ClampSegments(segments);
    const Vec3 a = SafeNormalize(axis, kUp);
    Vec3 p;
    Vec3 q;
    Frame(a, p, q);
    const Vec3 top = base + a * height;
    const std::uint32_t first = static_cast<std::uint32_t>(vertices.size());
    // One pair more than there are segments: the last repeats the first position, so the loop
    // below can step to the next pair without wrapping. With 8 segments the side has 18 vertices.
    for (int i = 0; i <= segments; ++i) {
        const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 dir = std::cos(angle) * p + std::sin(angle) * q;
        // The side leans in as the radius shrinks; its normal leans up by as much.
        const Vec3 n = SafeNormalize(dir * height + a * (baseRadius - topRadius), dir);
        Vertex(base + dir * baseRadius, n, color);
        Vertex(top + dir * topRadius, n, color);
    }
    for (int i = 0; i < segments; ++i) {
        const std::uint32_t b0 = first + static_cast<std::uint32_t>(2 * i);
        const std::uint32_t b1 = b0 + 2;
        Triangle(b0, b1, b1 + 1);
        Triangle(b0, b1 + 1, b0 + 1);
    }
    // Caps bring their own vertices, so their flat normals leave a hard edge against the side. A
    // cone that ends in a point gets no top cap.
    AddDisc(base, -a, 0.0f, baseRadius, segments, color);
    if (topRadius > 0.0f) AddDisc(top, a, 0.0f, topRadius, segments, color);
    return *this;
}

MeshBuilder& MeshBuilder::AddCylinder(Vec3 center, Vec3 axis, float radius, float length, int segments, Color color) {
    const Vec3 a = SafeNormalize(axis, kUp);
    // AddCone grows along the axis from its base, so the start moves back half the length. Equal
    // radii cancel the lean, leaving the side normals purely radial.
    return AddCone(center - a * (length * 0.5f), a, radius, radius, length, segments, color);
}

MeshBuilder& MeshBuilder::AddTriangles(const std::vector<Vec3>& points, const std::vector<unsigned>& triangleIndices,
                                       Color color) {
    const std::size_t count = points.size();
    // Smooth shading: each point sums the normals of its triangles and becomes one shared vertex.
    std::vector<Vec3> normals(count, Vec3(0.0f));
    const std::size_t whole = triangleIndices.size() - triangleIndices.size() % 3;
    for (std::size_t t = 0; t < whole; t += 3) {
        const unsigned a = triangleIndices[t];
        const unsigned b = triangleIndices[t + 1];
        const unsigned c = triangleIndices[t + 2];
        if (a >= count || b >= count || c >= count) continue;
        // Unnormalised: larger triangles weigh more in the shared normal.
        const Vec3 n = glm::cross(points[b] - points[a], points[c] - points[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    const std::uint32_t first = static_cast<std::uint32_t>(vertices.size());
    // Points no triangle uses are added too, with an up normal, so that first + a still finds
    // point a.
    for (std::size_t i = 0; i < count; ++i) Vertex(points[i], SafeNormalize(normals[i], kUp), color);
    for (std::size_t t = 0; t < whole; t += 3) {
        const unsigned a = triangleIndices[t];
        const unsigned b = triangleIndices[t + 1];
        const unsigned c = triangleIndices[t + 2];
        if (a >= count || b >= count || c >= count) continue;
        Triangle(first + a, first + b, first + c);
    }
    return *this;
}

MeshBuilder& MeshBuilder::AddTriangles(const std::vector<Vec3>& points, const std::vector<unsigned>& triangleIndices,
                                       const std::function<Color(std::size_t triangle)>& colorOf) {
    const std::size_t count = points.size();
    const std::size_t whole = triangleIndices.size() - triangleIndices.size() % 3;
    for (std::size_t t = 0; t < whole; t += 3) {
        const unsigned a = triangleIndices[t];
        const unsigned b = triangleIndices[t + 1];
        const unsigned c = triangleIndices[t + 2];
        if (a >= count || b >= count || c >= count) continue;
        const Vec3 n = SafeNormalize(glm::cross(points[b] - points[a], points[c] - points[a]), kUp);
        // The number is the triangle's place in the input, skipped ones included: t = 6 asks for
        // triangle 2. Colour and normal belong to the whole face, so its three vertices are not
        // shared.
        const Color color = colorOf(t / 3);
        const std::uint32_t ia = Vertex(points[a], n, color);
        const std::uint32_t ib = Vertex(points[b], n, color);
        const std::uint32_t ic = Vertex(points[c], n, color);
        Triangle(ia, ib, ic);
    }
    return *this;
}

MeshBuilder& MeshBuilder::AddMesh(const Mesh& mesh, const Mat4& transform) {
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // A mirroring transform turns the faces inside out unless their winding is turned too.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    const std::uint32_t first = static_cast<std::uint32_t>(vertices.size());
    for (const MeshVertex& vertex : mesh.Vertices()) {
        // Copies the packed colour with its paint mask, so the builder's own paint does not apply
        // here.
        MeshVertex moved = vertex;
        moved.position = Vec3(transform * Vec4(vertex.position, 1.0f));
        moved.normal = SafeNormalize(normalMatrix * vertex.normal, kUp);
        vertices.push_back(moved);
    }
    const auto& source = mesh.Indices();
    // Written as t + 2 < size because size - 2 would wrap round on an empty list.
    for (std::size_t t = 0; t + 2 < source.size(); t += 3) {
        if (mirrored)
            Triangle(first + source[t], first + source[t + 2], first + source[t + 1]);
        else
            Triangle(first + source[t], first + source[t + 1], first + source[t + 2]);
    }
    return *this;
}

// Copies the lists, so the builder can go on adding and be built again; each result is a new Mesh
// with its own id.
std::shared_ptr<Mesh> MeshBuilder::Build() const { return std::make_shared<Mesh>(vertices, indices); }

std::shared_ptr<Mesh> MeshBuilder::Box(Vec3 halfExtents, Color color) {
    return MeshBuilder().AddBox(Vec3(0.0f), halfExtents, color).Build();
}

std::shared_ptr<Mesh> MeshBuilder::Cylinder(float radius, float length, int segments, Color color) {
    return MeshBuilder().AddCylinder(Vec3(0.0f), kUp, radius, length, segments, color).Build();
}

// This corner order makes the cross product point to +Y, so with back faces culled the plane shows
// only from above.
std::shared_ptr<Mesh> MeshBuilder::Plane(Vec2 half, Color color) {
    return MeshBuilder()
        .AddQuad({-half.x, 0, -half.y}, {-half.x, 0, half.y}, {half.x, 0, half.y}, {half.x, 0, -half.y}, color)
        .Build();
}

}  // namespace engine
