#pragma once
// Builds meshes in code from simple parts — boxes, tapered boxes, cylinders and cones, quads, triangle lists
// such as the road from a TriangleMesh — each with its colour and paint mask, into one Mesh.
//
// Faces are wound so that cross(b - a, c - a) points out of the solid (the renderer culls the other side).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshBuilder {
public:
    /// Paint mask of the parts added next: 1 takes the material's base colour, 0 keeps the part's own colour.
    MeshBuilder& Paint(float mask) {
        paint = mask;
        return *this;
    }

    /// A box around `center` with half extents, turned by `rotation`; flat faces.
    MeshBuilder& AddBox(Vec3 center, Vec3 halfExtents, Color color, Quat rotation = IdentityRotation());
    /// A box whose top face is smaller than its bottom face (cabins, roofs, lamp housings); half extents in x
    /// and z at the bottom and at the top, and the half height.
    MeshBuilder& AddTaperedBox(Vec3 center, Vec2 bottomHalfXZ, Vec2 topHalfXZ, float halfHeight, Color color,
                               Quat rotation = IdentityRotation());
    /// A closed cylinder along `axis` (any length: it is normalised) through `center`; `segments` 3..128.
    MeshBuilder& AddCylinder(Vec3 center, Vec3 axis, float radius, float length, int segments, Color color);
    /// A closed truncated cone from `base` along `axis` for `height`; topRadius 0 gives a point.
    MeshBuilder& AddCone(Vec3 base, Vec3 axis, float baseRadius, float topRadius, float height, int segments,
                         Color color);
    /// A flat ring (annulus) facing along `normal`, between two radii; innerRadius 0 gives a disc.
    MeshBuilder& AddDisc(Vec3 center, Vec3 normal, float innerRadius, float outerRadius, int segments, Color color);
    /// A four-cornered face a, b, c, d, in order around its edge, wound as the triangles are.
    MeshBuilder& AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color);
    /// Triangles given as a vertex list and three indices each, e.g. a TriangleMesh from the track. Normals
    /// are averaged where triangles share a vertex, so a curved road shades smoothly. Bad indices are skipped.
    MeshBuilder& AddTriangles(const std::vector<Vec3>& vertices, const std::vector<unsigned>& indices, Color color);
    /// As AddTriangles, with a colour per triangle (kerb stripes); each triangle gets its own flat vertices.
    MeshBuilder& AddTriangles(const std::vector<Vec3>& vertices, const std::vector<unsigned>& indices,
                              const std::function<Color(std::size_t triangle)>& colorOf);
    /// Any object with `vertices` and `indices` fields, such as engine::TriangleMesh.
    template <class Triangles>
    MeshBuilder& AddTriangleMesh(const Triangles& mesh, Color color) {
        return AddTriangles(mesh.vertices, mesh.indices, color);
    }
    /// Another mesh moved by `transform` (colours and paint masks kept).
    MeshBuilder& AddMesh(const Mesh& mesh, const Mat4& transform);

    std::size_t VertexCount() const { return vertices.size(); }
    /// The mesh of everything added so far; the builder can go on and build again.
    std::shared_ptr<Mesh> Build() const;

    // Shortcuts for a single part.
    static std::shared_ptr<Mesh> Box(Vec3 halfExtents, Color color = {1, 1, 1, 1});
    static std::shared_ptr<Mesh> Cylinder(float radius, float length, int segments = 24, Color color = {1, 1, 1, 1});
    /// A flat rectangle on y = 0 facing up, centred at the origin; ground planes and test roads.
    static std::shared_ptr<Mesh> Plane(Vec2 halfSizeXZ, Color color = {1, 1, 1, 1});

private:
    std::uint32_t Vertex(Vec3 position, Vec3 normal, Color color);
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    float paint = 1.0f;
};

}  // namespace engine
