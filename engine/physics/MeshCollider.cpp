#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRecords.h"

namespace engine {
namespace {

// Bullet's mesh shape reads the triangles through an interface it does not own, and its tree and the edge
// information through pointers. The three take most of a track's loading to build (the edges most), and a track
// builds the same road and walls at every load, so a runtime keeps them for each mesh it built: the next shape of
// the same triangles at the same scale shares them.
struct MeshShapeData {
    std::vector<Vec3> vertices;  // as given, with the scale, to know the same mesh again
    std::vector<unsigned> indices;
    Vec3 scale{1.0f};
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> prototype;  // owns the tree
    std::unique_ptr<btTriangleInfoMap> edges = std::make_unique<btTriangleInfoMap>();
};

class SharedMeshShape : public btBvhTriangleMeshShape {
public:
    explicit SharedMeshShape(std::shared_ptr<const MeshShapeData> shared)
        : btBvhTriangleMeshShape(shared->triangles.get(), true, false), data(std::move(shared)) {
        setOptimizedBvh(data->prototype->getOptimizedBvh());
        setTriangleInfoMap(data->edges.get());
    }

private:
    std::shared_ptr<const MeshShapeData> data;
};

/// The meshes this runtime built, by a hash of their contents.
struct BuiltMeshes {
    std::unordered_multimap<std::size_t, std::shared_ptr<const MeshShapeData>> byContent;
};
RuntimeLocal<BuiltMeshes> builtMeshes;

template <class T>
std::size_t HashBytes(std::size_t hash, const std::vector<T>& values) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    for (std::size_t i = 0; i < values.size() * sizeof(T); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

std::shared_ptr<const MeshShapeData> BuildData(const TriangleMesh& mesh, Vec3 scale) {
    auto data = std::make_shared<MeshShapeData>();
    data->vertices = mesh.vertices;
    data->indices = mesh.indices;
    data->scale = scale;
    data->triangles = std::make_unique<btTriangleMesh>();
    btTriangleMesh& triangles = *data->triangles;
    triangles.preallocateVertices(static_cast<int>(mesh.vertices.size()));
    triangles.preallocateIndices(static_cast<int>(mesh.indices.size()));
    for (const Vec3& v : mesh.vertices) triangles.findOrAddVertex(ToBullet(v * scale), false);
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3)
        triangles.addTriangleIndices(static_cast<int>(mesh.indices[i]), static_cast<int>(mesh.indices[i + 1]),
                                     static_cast<int>(mesh.indices[i + 2]));
    data->prototype = std::make_unique<btBvhTriangleMeshShape>(data->triangles.get(), true);
    // Without it a box sliding over the road catches on the edges between its triangles (the world smooths
    // those contacts when they are made).
    btGenerateInternalEdgeInfo(data->prototype.get(), data->edges.get());
    return data;
}

/// The shape data of `mesh` at `scale`: the runtime's own when it built the same before.
std::shared_ptr<const MeshShapeData> DataFor(const TriangleMesh& mesh, Vec3 scale) {
    if (!Runtime::HasCurrent()) return BuildData(mesh, scale);
    std::size_t hash = 14695981039346656037ull;
    hash = HashBytes(hash, mesh.vertices);
    hash = HashBytes(hash, mesh.indices);
    hash = HashBytes(hash, std::vector<Vec3>{scale});
    auto& built = builtMeshes->byContent;
    for (auto [it, end] = built.equal_range(hash); it != end; ++it) {
        const MeshShapeData& known = *it->second;
        if (SameBytes(known.vertices, mesh.vertices) && SameBytes(known.indices, mesh.indices) &&
            std::memcmp(&known.scale, &scale, sizeof scale) == 0)
            return it->second;
    }
    std::shared_ptr<const MeshShapeData> data = BuildData(mesh, scale);
    built.emplace(hash, data);
    return data;
}

}  // namespace

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(Vec3 worldScale) const {
    if (!mesh || mesh->indices.empty()) return nullptr;
    const std::vector<Vec3>& vertices = mesh->vertices;
    const std::vector<unsigned>& indices = mesh->indices;
    if (indices.size() % 3 != 0) {
        Log::Error("physics", "Mesh of " + Object().Name() + " has an index count that is not a multiple of 3");
        return nullptr;
    }
    for (unsigned index : indices)
        if (index >= vertices.size()) {
            Log::Error("physics", "Mesh of " + Object().Name() + " has an index past its vertices");
            return nullptr;
        }
    for (const Vec3& v : vertices)
        if (!std::isfinite(v.x + v.y + v.z)) {
            Log::Error("physics", "Mesh of " + Object().Name() + " has a vertex that is not a finite number");
            return nullptr;
        }

    return std::make_unique<SharedMeshShape>(DataFor(*mesh, worldScale));
}

}  // namespace engine
