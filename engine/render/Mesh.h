#pragma once
// Triangle geometry for drawing: vertices with position, normal and colour, and three indices per triangle.
// A mesh lives on the CPU and needs no GL context, so scenes are built headless; the renderer uploads it on
// first use and again after each change. Share one mesh between many MeshRenderers.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace engine {

struct MeshVertex {
    Vec3 position{0.0f};  ///< (m) in the mesh's own space
    Vec3 normal{0.0f, 1.0f, 0.0f};
    /// Linear colour in 1/255 steps. Alpha is the paint mask: 255 takes the material's base
    /// colour in full, 0 keeps the vertex colour as it is (windows, tyres, lamps on a painted body).
    std::array<std::uint8_t, 4> color{255, 255, 255, 255};
};

/// Axis-aligned box around a mesh, in the mesh's own space.
struct MeshBounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 Center() const { return (min + max) * 0.5f; }
    Vec3 HalfSize() const { return (max - min) * 0.5f; }
};

class Mesh {
public:
    Mesh();
    Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);

    /// Replaces the geometry. Indices past the vertex list are dropped with their triangle (and logged).
    void SetData(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);

    const std::vector<MeshVertex>& Vertices() const { return vertices; }
    const std::vector<std::uint32_t>& Indices() const { return indices; }
    std::size_t TriangleCount() const { return indices.size() / 3; }
    bool Empty() const { return indices.empty(); }
    const MeshBounds& Bounds() const { return bounds; }

    /// Unique for the life of the program; the renderer's upload cache is keyed by it.
    std::uint64_t Id() const { return id; }
    /// Grows with every SetData, so the renderer knows to upload again.
    std::uint64_t Version() const { return version; }

    /// A colour as a vertex colour with the given paint mask (1: painted by the material, 0: kept).
    static std::array<std::uint8_t, 4> PackColor(const Color& color, float paintMask = 1.0f);

private:
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    MeshBounds bounds;
    std::uint64_t id = 0;
    std::uint64_t version = 0;
};

}  // namespace engine
