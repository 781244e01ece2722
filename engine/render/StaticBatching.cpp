/*
 * Sorts renderers into groups by material, shadow flags and world cell, then builds one mesh and
 * one child object per group. Combine bakes the vertices into the root's space and hands each
 * batch the handles of its sources. A switch component on the batch disables those sources when it
 * is enabled, so they keep drawing until then.
 */
#include "engine/render/StaticBatching.h"

#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/SceneObject.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

struct Group {
    Material material;
    bool castShadows = true;
    bool receiveShadows = true;
    MeshBuilder builder;
    std::vector<Handle<MeshRenderer>> originals;
};

/// Switches the merged originals off when the batch starts drawing, so no frame shows both or neither.
class BatchSwitch : public Component {
public:
    std::vector<Handle<MeshRenderer>> originals;

protected:
    void OnEnable() override {
        // Handles are looked up again here because a source may have been destroyed since Combine;
        // clearing the list makes a later enable leave the sources alone.
        for (const Handle<MeshRenderer>& original : originals)
            if (MeshRenderer* renderer = original.Get()) renderer->SetEnabled(false);
        originals.clear();
    }
};

/// Ties a material to its group by value; floats compared exactly, as materials are copied from one setup.
using GroupKey = std::tuple<int, int, int, std::vector<float>>;

// Renderers share a batch only if every value here is equal. A material property left out would
// let differing renderers merge, and the batch would take the material of the last one added.
GroupKey KeyOf(const MeshRenderer& renderer, Vec3 worldCentre) {
    const Material& m = renderer.material;
    std::vector<float> values = {m.baseColor.r, m.baseColor.g, m.baseColor.b, m.baseColor.a, m.emission.r,
                                 m.emission.g,  m.emission.b,  m.emission.a,  m.specular,    m.shininess,
                                 m.unlit ? 1.0f : 0.0f, renderer.castShadows ? 1.0f : 0.0f,
                                 renderer.receiveShadows ? 1.0f : 0.0f};
    // Floor, not truncation, keeps cells equal in size around the origin: x = 20 falls in cell 0
    // and x = -20 in cell -1, where truncation would put both in 0.
    const int cx = static_cast<int>(std::floor(worldCentre.x / StaticBatching::kCellSize));
    const int cy = static_cast<int>(std::floor(worldCentre.y / StaticBatching::kCellSize));
    const int cz = static_cast<int>(std::floor(worldCentre.z / StaticBatching::kCellSize));
    return {cx, cy, cz, std::move(values)};
}

}  // namespace

int StaticBatching::Combine(SceneObject& root, const std::vector<SceneObject*>& objects) {
    // The root's matrix must be invertible, so none of its scales may be zero.
    const Mat4 toRoot = glm::inverse(root.LocalToWorld());
    std::map<GroupKey, Group> groups;
    for (SceneObject* object : objects) {
        if (object == nullptr || !object->ActiveInHierarchy()) continue;
        for (MeshRenderer* renderer : object->FindComponents<MeshRenderer>()) {
            if (!renderer->Enabled() || !renderer->mesh || renderer->mesh->Empty()) continue;
            const Mat4 toWorld = object->LocalToWorld();
            // The whole mesh goes to the cell of its bounds' centre, so a batch can reach past its
            // cell's edges.
            const Vec3 centre = Vec3(toWorld * Vec4(renderer->mesh->Bounds().Center(), 1.0f));
            Group& group = groups[KeyOf(*renderer, centre)];
            group.material = renderer->material;
            group.castShadows = renderer->castShadows;
            group.receiveShadows = renderer->receiveShadows;
            // Goes from mesh to world to root space; the batch gets no transform of its own here,
            // so the vertices must already be relative to the root.
            group.builder.AddMesh(*renderer->mesh, toRoot * toWorld);
            group.originals.emplace_back(renderer);
        }
    }
    int made = 0;
    for (auto& [key, group] : groups) {
        SceneObject& batch = root.CreateChild("Static Batch " + std::to_string(made++));
        MeshRenderer& renderer = batch.AddComponent<MeshRenderer>(group.builder.Build(), group.material);
        renderer.castShadows = group.castShadows;
        renderer.receiveShadows = group.receiveShadows;
        // The switch reads this list in OnEnable, so it must be filled before that runs.
        batch.AddComponent<BatchSwitch>().originals = std::move(group.originals);
    }
    return made;
}

}  // namespace engine
