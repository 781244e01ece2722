/*
 * Checks that Combine merges objects into one mesh per material, placed in the root's space, and
 * that the originals stay enabled until a frame has passed, so the scenery never blinks out.
 */
#include "engine/render/StaticBatching.h"

#include <gtest/gtest.h>

#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::MeshRenderer;
using engine::Vec3;

class Batching : public testing_support::RuntimeFixture {};

TEST_F(Batching, MergesByMaterialAndSwitchesOriginalsOffWhenTheBatchDraws) {
    engine::SceneObject& root = Create("Scenery");
    // The root is off the origin so that vertices left in world space would show: they would run
    // from 9.5 to 20.5 and break the upper bound checked below.
    root.SetPosition({10.0f, 0.0f, 0.0f});
    const auto box = engine::MeshBuilder::Box(Vec3(0.5f));
    std::vector<engine::SceneObject*> objects;
    std::vector<MeshRenderer*> originals;
    for (int i = 0; i < 6; ++i) {
        engine::SceneObject& wall = root.CreateChild("Wall");
        wall.SetLocalPosition({static_cast<float>(i) * 2.0f, 0.0f, 0.0f});
        MeshRenderer& renderer = wall.AddComponent<MeshRenderer>(box);
        // Walls 0 and 3 are red, so objects of one material are not all neighbours in the list.
        if (i % 3 == 0) renderer.material.baseColor = {1, 0, 0, 1};  // two red, four white
        objects.push_back(&wall);
        originals.push_back(&renderer);
    }
    engine::SceneObject& off = root.CreateChild("Hidden");
    off.AddComponent<MeshRenderer>(box);
    off.SetActive(false);
    objects.push_back(&off);
    StepFrames(1);

    // The result counts batches, one for each of the two colours.
    EXPECT_EQ(engine::StaticBatching::Combine(root, objects), 2);
    for (MeshRenderer* original : originals) EXPECT_TRUE(original->Enabled()) << "still drawn until the batch is";
    StepFrames(1);
    for (MeshRenderer* original : originals) EXPECT_FALSE(original->Enabled());

    std::size_t triangles = 0;
    for (MeshRenderer* batch : root.FindComponentsInChildren<MeshRenderer>()) {
        // The originals are children of the root too, so batches are picked out by name; otherwise
        // the triangles would be counted twice.
        if (batch->Object().Name().rfind("Static Batch", 0) != 0) continue;
        EXPECT_TRUE(batch->IsActiveAndEnabled());
        triangles += batch->mesh->TriangleCount();
        // In the root's space: the walls run from x 0 to 10 under a root at x 10.
        EXPECT_GE(batch->mesh->Bounds().min.x, -0.5f - 1e-4f);
        EXPECT_LE(batch->mesh->Bounds().max.x, 10.5f + 1e-4f);
    }
    EXPECT_EQ(triangles, 6 * box->TriangleCount()) << "the inactive object is left out";
}

}  // namespace
