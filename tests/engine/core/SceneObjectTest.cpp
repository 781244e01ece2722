/*
 * Checks the object tree: poses under reparenting, cached world matrices, component searches and
 * typed handles. Objects come from the fixture's Create or from CreateChild, and expected poses
 * are worked out by hand or with plain quaternion maths, then compared with a small tolerance.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Vec3;

// Compares component by component, so a difference of 1e-4 or more on one axis is enough to fail.
bool Near(Vec3 a, Vec3 b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

class Marker : public engine::Component {};
class OtherMarker : public engine::Component {};

class SceneObjectTest : public testing_support::RuntimeFixture {};

TEST_F(SceneObjectTest, ReparentingWithAndWithoutKeepingTheWorldPose) {
    auto& rig = Create("rig");
    rig.SetPosition({10.0f, 0.0f, 0.0f});
    rig.SetRotation(glm::angleAxis(glm::radians(90.0f), engine::kUp));
    rig.SetLocalScale(Vec3(2.0f));

    auto& camera = Create("camera");
    camera.SetPosition({0.0f, 5.0f, 0.0f});

    // Keeping the world pose means the local values are recomputed: under a rig of scale 2 the
    // camera needs a local scale of 0.5 to stay at world scale 1.
    camera.SetParent(&rig, /*keepWorldPose=*/true);
    EXPECT_TRUE(Near(camera.Position(), {0.0f, 5.0f, 0.0f}));
    EXPECT_TRUE(Near(camera.WorldScale(), Vec3(1.0f)));

    camera.SetParent(&rig, false);  // same parent: nothing to do
    // Detaching with the world pose kept gives the camera back its unrotated, unscaled local
    // values. The next call then attaches it with those values unchanged, so the rig's turn and
    // scale show up in full.
    camera.SetParent(nullptr, true);
    camera.SetParent(&rig, /*keepWorldPose=*/false);
    camera.SetLocalPosition({0.0f, 0.0f, 1.0f});
    // One unit ahead of the rig, scaled by 2, turned 90 degrees about up: +Z becomes +X.
    EXPECT_TRUE(Near(camera.Position(), {12.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Near(camera.Forward(), {1.0f, 0.0f, 0.0f}));

    // With the rig at the origin its offset of 10 drops out: the local (0, 0, 1) is doubled and
    // turned to (2, 0, 0), and the inverse transform leads back to (0, 0, 1).
    rig.SetPosition({0.0f, 0.0f, 0.0f});  // the child follows its parent
    EXPECT_TRUE(Near(camera.Position(), {2.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Near(rig.InverseTransformPoint(camera.Position()), {0.0f, 0.0f, 1.0f}));

    auto& leaf = camera.CreateChild("leaf");
    // The leaf is the camera's own child, so accepting it as parent would close a loop; the old
    // parent stays in place.
    camera.SetParent(&leaf);  // a cycle is refused
    EXPECT_EQ(camera.Parent(), &rig);
}

// The pose is made before the matrix when only the pose is read; whichever is read first, both follow every move
// of the object and of its parent, and agree with a pose made afresh.
TEST_F(SceneObjectTest, TheWorldMatrixFollowsMovesReadBeforeIt) {
    auto& car = Create("car");
    auto& wheel = car.CreateChild("wheel");
    wheel.SetLocalPosition({1.0f, 0.0f, 2.0f});
    const auto expectPose = [&](Vec3 carAt, float degrees) {
        const engine::Quat turn = glm::angleAxis(glm::radians(degrees), engine::kUp);
        // The expected position is built from the arguments alone, without asking the objects. For
        // step 1, with the car at (3, 0, 0) turned 30 degrees, the wheel offset (1, 0, 2) becomes
        // about (1.87, 0, 1.23), which puts the wheel near (4.87, 0, 1.23).
        const Vec3 wheelAt = carAt + turn * Vec3(1.0f, 0.0f, 2.0f);
        EXPECT_TRUE(Near(wheel.Position(), wheelAt));
        EXPECT_TRUE(Near(Vec3(car.LocalToWorld()[3]), carAt));
        EXPECT_TRUE(Near(Vec3(wheel.LocalToWorld()[3]), wheelAt));
        EXPECT_TRUE(Near(car.TransformPoint({1.0f, 0.0f, 2.0f}), wheelAt));
    };
    expectPose({0.0f, 0.0f, 0.0f}, 0.0f);
    for (int step = 1; step <= 3; ++step) {
        car.SetPose({3.0f * static_cast<float>(step), 0.0f, 0.0f}, glm::angleAxis(glm::radians(30.0f * static_cast<float>(step)), engine::kUp));
        EXPECT_TRUE(Near(car.Position(), {3.0f * static_cast<float>(step), 0.0f, 0.0f}));  // the pose alone first
        expectPose({3.0f * static_cast<float>(step), 0.0f, 0.0f}, 30.0f * static_cast<float>(step));
    }
}

TEST_F(SceneObjectTest, SearchesFollowHierarchyOrderAndActiveFlags) {
    auto& root = Create("root");
    auto& a = root.CreateChild("a");
    auto& a1 = a.CreateChild("a1");
    auto& b = root.CreateChild("b");
    a1.AddComponent<Marker>();
    auto& onB = b.AddComponent<Marker>();
    auto& onRoot = root.AddComponent<OtherMarker>();

    std::vector<std::string> order;
    for (auto* object : root.Hierarchy()) order.push_back(object->Name());
    // The walk is depth first with a parent before its children, so a1 comes before its parent's
    // sibling b.
    EXPECT_EQ(order, (std::vector<std::string>{"root", "a", "a1", "b"}));

    EXPECT_EQ(&root.FindComponentInChildren<Marker>()->Object(), &a1);
    // Switching off a also hides a1 below it. The default search therefore moves on to b, while
    // the search that includes inactive objects still finds both markers.
    a.SetActive(false);
    EXPECT_EQ(root.FindComponentInChildren<Marker>(), &onB);
    EXPECT_EQ(root.FindComponentsInChildren<Marker>(engine::Inactive::Include).size(), 2u);
    EXPECT_EQ(a1.FindComponentInAncestors<OtherMarker>(), &onRoot);
    EXPECT_EQ(root.FindComponentInAncestors<Marker>(), nullptr);
    EXPECT_EQ(root.FindChild("b"), &b);
}

TEST_F(SceneObjectTest, HandleCastChecksTheType) {
    auto& object = Create("object");
    engine::Handle<engine::Component> marker(&object.AddComponent<Marker>());
    EXPECT_TRUE(engine::HandleCast<Marker>(marker).Alive());
    EXPECT_FALSE(engine::HandleCast<OtherMarker>(marker).Alive());
}

}  // namespace
