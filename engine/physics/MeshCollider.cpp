#include <cmath>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRecords.h"

namespace engine {
namespace {

// Bullet's mesh shape reads the triangles through an interface it does not own, and the edge information
// through a pointer; this keeps all three together.
struct MeshStorage {
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btTriangleInfoMap> edges = std::make_unique<btTriangleInfoMap>();
};

class OwningMeshShape : private MeshStorage, public btBvhTriangleMeshShape {
public:
    explicit OwningMeshShape(std::unique_ptr<btTriangleMesh> mesh)
        : MeshStorage{std::move(mesh)}, btBvhTriangleMeshShape(triangles.get(), true) {
        // Without it a box sliding over the road catches on the edges between its triangles (the world smooths
        // those contacts when they are made).
        btGenerateInternalEdgeInfo(this, edges.get());
    }
};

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

    auto triangles = std::make_unique<btTriangleMesh>();
    triangles->preallocateVertices(static_cast<int>(vertices.size()));
    triangles->preallocateIndices(static_cast<int>(indices.size()));
    for (const Vec3& v : vertices) triangles->findOrAddVertex(ToBullet(v * worldScale), false);
    for (std::size_t i = 0; i < indices.size(); i += 3)
        triangles->addTriangleIndices(static_cast<int>(indices[i]), static_cast<int>(indices[i + 1]),
                                      static_cast<int>(indices[i + 2]));
    return std::make_unique<OwningMeshShape>(std::move(triangles));
}

}  // namespace engine
