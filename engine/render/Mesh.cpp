/*
 * Takes in triangle geometry, filters out triangles with bad indices in place, measures the box
 * around the vertices and raises the version so that cached uploads go stale. Ids come from one
 * process-wide counter.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {
// Atomic, so meshes may be made on several threads; relaxed order is enough as only uniqueness
// matters.
std::atomic<std::uint64_t> nextMeshId{1};

std::uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    // Rounds to the nearest step: 0.5 gives 127.5, stored as 128.
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}
}  // namespace

Mesh::Mesh() : id(nextMeshId.fetch_add(1, std::memory_order_relaxed)) {}

Mesh::Mesh(std::vector<MeshVertex> v, std::vector<std::uint32_t> i) : Mesh() { SetData(std::move(v), std::move(i)); }

void Mesh::SetData(std::vector<MeshVertex> v, std::vector<std::uint32_t> i) {
    vertices = std::move(v);
    indices = std::move(i);
    // A bad index would make the GPU read past the vertex buffer; drop its whole triangle.
    const std::size_t whole = indices.size() - indices.size() % 3;
    // Kept triangles slide down over dropped ones; kept never passes t, so nothing unread is
    // overwritten.
    std::size_t kept = 0;
    for (std::size_t t = 0; t < whole; t += 3) {
        if (indices[t] < vertices.size() && indices[t + 1] < vertices.size() && indices[t + 2] < vertices.size()) {
            indices[kept++] = indices[t];
            indices[kept++] = indices[t + 1];
            indices[kept++] = indices[t + 2];
        }
    }
    if (kept != indices.size()) {
        // Rounded up, so a leftover of one or two indices counts as a triangle.
        Log::Warning("render", "Mesh had " + std::to_string((indices.size() - kept + 2) / 3) +
                                   " triangles with bad indices; they are not drawn");
        indices.resize(kept);
    }
    bounds = {};
    if (!vertices.empty()) {
        bounds.min = bounds.max = vertices.front().position;
        for (const MeshVertex& vertex : vertices) {
            bounds.min = glm::min(bounds.min, vertex.position);
            bounds.max = glm::max(bounds.max, vertex.position);
        }
    }
    ++version;
}

std::array<std::uint8_t, 4> Mesh::PackColor(const Color& color, float paintMask) {
    return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(paintMask)};
}

}  // namespace engine
