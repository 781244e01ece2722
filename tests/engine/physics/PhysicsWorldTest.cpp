// Stepping, pose write-back, teleporting, building bodies from colliders, raycasts and determinism.

#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PhysicsFixture.h"

using namespace engine;
using testing_support::PhysicsFixture;

namespace {

// Builds small scenes in the fixture's runtime, steps them and compares poses, velocities, ray
// hits and Bullet's own objects with values worked out by hand. The native body appears only once
// a step has run, so tests that read it step first. Changes to objects, colliders and bodies are
// made between steps, and later steps must pick them up without losing velocity or waking rules.
// RunStack stands apart from the fixture: it owns a runtime and world, and the determinism test
// compares the state hashes of two such runs.
class PhysicsWorldTest : public PhysicsFixture {
protected:
    testing_support::LogCapture log;
};

TEST_F(PhysicsWorldTest, BoxFallsOntoGroundAndComesToRestOnIt) {
    Ground();
    SceneObject& box = Box("Box", {0.0f, 3.0f, 0.0f});
    RigidBody& body = *box.FindComponent<RigidBody>();
    StepSeconds(0.5);
    // At about 9.8 m/s² half a second of free fall covers 0.5 * 9.8 * 0.25 = 1.2 m, so the box is
    // near 1.8 and still in the air.
    EXPECT_LT(box.Position().y, 2.0f) << "it falls";
    StepSeconds(3.0);
    EXPECT_NEAR(box.Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(box.Position().x, 0.0f, 1e-3f);
    EXPECT_LT(glm::length(body.LinearVelocity()), 0.05f);
    // Bullet lets a body sleep only after it has stayed slow for a while. Landing takes about 0.7
    // s of the 3.5 s, which leaves time for that.
    EXPECT_TRUE(body.IsSleeping());
}

// The raycast vehicle holds the Bullet body from the car's first frame on and keeps it awake itself.
TEST_F(PhysicsWorldTest, NativeBodyExistsOnceEnabledAndSurvivesShapeChanges) {
    SceneObject& box = Box("Box", {0.0f, 3.0f, 0.0f});
    RigidBody& body = *box.FindComponent<RigidBody>();
    // Adding the component does not build the Bullet body; the first step does. Code that needs
    // the native pointer has to cope with null until then.
    EXPECT_EQ(body.Native(), nullptr);
    StepFrames(1);
    btRigidBody* native = body.Native();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(PhysicsWorld::Current(), &physics);
    // The state also serves as a mark: a body rebuilt for the new shape would lose it, even if the
    // new one happened to get the same address.
    native->setActivationState(DISABLE_DEACTIVATION);
    box.AddComponent<SphereCollider>().center = {0.0f, 1.0f, 0.0f};
    StepFrames(2);
    EXPECT_EQ(body.Native(), native);
    EXPECT_EQ(native->getActivationState(), DISABLE_DEACTIVATION);
    // Two child shapes, the box and the sphere, show that the new collider joined the existing
    // body. The cast is unchecked and relies on the shape being a compound.
    EXPECT_EQ(static_cast<const btCompoundShape*>(native->getCollisionShape())->getNumChildShapes(), 2);
    body.SetEnabled(false);
    // Disabling takes effect without a step, so a native pointer kept from before must not be used
    // after this.
    EXPECT_EQ(body.Native(), nullptr);
}

TEST_F(PhysicsWorldTest, ObjectMovedByCodeTeleportsItsBody) {
    Ground();
    SceneObject& box = Box("Box", {0.0f, 0.5f, 0.0f});
    StepSeconds(0.5);
    // Only the object is moved here, not the body. The world has to take over the new pose before
    // it simulates, or its write-back would carry the box back to x = 0.
    box.SetPosition({10.0f, 0.5f, 4.0f});
    StepFrames(1);
    EXPECT_NEAR(box.Position().x, 10.0f, 0.01f);
    EXPECT_NEAR(box.Position().z, 4.0f, 0.01f);
    const btVector3 native = box.FindComponent<RigidBody>()->Native()->getWorldTransform().getOrigin();
    // Compared with the object rather than with 10, so that the two sides are shown to agree and
    // not just to be close to the target.
    EXPECT_NEAR(native.x(), box.Position().x, 1e-5f);
    StepSeconds(1.0);
    EXPECT_NEAR(box.Position().x, 10.0f, 0.01f) << "it stays where it was put";
    EXPECT_NEAR(box.Position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsWorldTest, TeleportKeepsVelocity) {
    physics.gravity = Vec3(0.0f);
    SceneObject& box = Box("Box", {0.0f, 0.0f, 0.0f});
    StepFrames(1);
    RigidBody& body = *box.FindComponent<RigidBody>();
    body.SetLinearVelocity({3.0f, 0.0f, 0.0f});
    body.Teleport({0.0f, 5.0f, 0.0f}, IdentityRotation());
    // No step has run since the teleport: the object's pose must already be the new one.
    EXPECT_NEAR(box.Position().y, 5.0f, 1e-5f);
    StepSeconds(1.0);
    // The kept 3 m/s carry the box 3 m in one second. Without gravity y stays at 5, so a lost
    // velocity would show as x = 0.
    EXPECT_NEAR(box.Position().x, 3.0f, 0.01f);
    EXPECT_NEAR(box.Position().y, 5.0f, 1e-4f);
}

TEST_F(PhysicsWorldTest, PoseIsWrittenBackAndChildrenFollow) {
    physics.gravity = Vec3(0.0f);
    SceneObject& box = Box("Box", {0.0f, 2.0f, 0.0f});
    SceneObject& marker = box.CreateChild("Marker");
    // The marker has no body or collider of its own; it moves only because its parent's pose is
    // written back.
    marker.SetLocalPosition({0.0f, 0.0f, 1.0f});
    StepFrames(1);
    RigidBody& body = *box.FindComponent<RigidBody>();
    // With damping off, 1 rad/s for one second makes a turn of 1 rad, which the sine and cosine
    // below rely on.
    body.angularDamping = 0.0f;
    body.SetLinearVelocity({1.0f, 0.0f, 0.0f});
    body.SetAngularVelocity({0.0f, 1.0f, 0.0f});  // a turn to the right
    StepSeconds(1.0);

    const btTransform native = body.Native()->getWorldTransform();
    EXPECT_NEAR(box.Position().x, native.getOrigin().x(), 1e-5f);
    EXPECT_NEAR(box.Position().x, 1.0f, 0.02f);
    const Vec3 forward = box.Forward();
    // A turn of 1 rad about +Y takes the forward axis from (0, 0, 1) to (sin 1, 0, cos 1), about
    // (0.84, 0, 0.54).
    EXPECT_NEAR(forward.x, std::sin(1.0f), 0.02f) << "the nose swung towards +X";
    EXPECT_NEAR(forward.z, std::cos(1.0f), 0.02f);
    // The marker sits 1 m along the box's local +Z, so its world position is the box's position
    // plus one forward vector.
    const Vec3 expectedMarker = box.Position() + forward;
    EXPECT_NEAR(glm::length(marker.Position() - expectedMarker), 0.0f, 1e-4f);
}

TEST_F(PhysicsWorldTest, CollidersOnChildObjectsJoinTheBodyWithTheirOffsets) {
    Ground();
    SceneObject& car = TwoPartCar("Car", {0.0f, 3.0f, 0.0f});
    StepSeconds(3.0);
    // Both boxes (1.2 m tall) rest on the ground; a body built from one of them alone would tip over.
    EXPECT_NEAR(car.Position().y, 0.6f, 0.02f);
    EXPECT_NEAR(glm::dot(car.Up(), kUp), 1.0f, 1e-3f);
    ASSERT_NE(car.FindComponent<RigidBody>()->Native(), nullptr);
    const auto* compound = car.FindComponent<RigidBody>()->Native()->getCollisionShape();
    // Checked before the cast below, which would read a wrong type if the shape were not a
    // compound.
    ASSERT_TRUE(compound->isCompound());
    EXPECT_EQ(static_cast<const btCompoundShape*>(compound)->getNumChildShapes(), 2);
}

// A collider carried along by its body keeps its place on it; one that code moves on the body (its own object, an
// object between it and the body, or a new parent) is placed again, even on a body that has gone to sleep.
TEST_F(PhysicsWorldTest, CollidersMovedOnTheirBodyArePlacedAgain) {
    struct Case {
        const char* name;
        // Each case brings both parts 0.5 m lower relative to the car, but changes a different
        // transform to do it.
        std::function<void(SceneObject& car, SceneObject& frame, std::vector<SceneObject*>& parts)> lower;
    };
    const Case cases[] = {
        {"the parts themselves",
         [](SceneObject&, SceneObject&, std::vector<SceneObject*>& parts) {
             for (SceneObject* part : parts) part->SetLocalPosition(part->LocalPosition() + Vec3(0.0f, -0.5f, 0.0f));
         }},
        {"the frame between them and the body",
         [](SceneObject&, SceneObject& frame, std::vector<SceneObject*>&) { frame.SetLocalPosition({0.0f, -0.5f, 0.0f}); }},
        {"a new parent lower down",
         [](SceneObject& car, SceneObject&, std::vector<SceneObject*>& parts) {
             SceneObject& skid = car.CreateChild("Skid");
             skid.SetLocalPosition({0.0f, -0.5f, 0.0f});
             // Passing false keeps the parts' local positions, so under the skid they end up 0.5 m
             // lower. Keeping their world positions would move nothing on the body.
             for (SceneObject* part : parts) part->SetParent(&skid, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's world, so each builds its own ground and car and destroys
        // them at the end.
        SceneObject& ground = Ground();
        SceneObject& car = Create("Car");
        car.SetPosition({0.0f, 2.0f, 0.0f});
        car.AddComponent<RigidBody>().mass = 1200.0f;
        SceneObject& frame = car.CreateChild("Frame");
        std::vector<SceneObject*> parts;
        for (float z : {1.0f, -1.0f}) {
            SceneObject& part = frame.CreateChild("Part");
            part.SetLocalPosition({0.0f, 0.0f, z});
            part.AddComponent<BoxCollider>().size = {1.8f, 1.2f, 2.0f};
            parts.push_back(&part);
        }
        StepSeconds(4.0);
        ASSERT_NEAR(car.Position().y, 0.6f, 0.02f) << "it rests on its parts, carried down with it";
        // Sleep is the hard case, since a sleeping body is not simulated: the moved colliders
        // themselves have to wake it. The assertion makes sure that each case really starts from
        // there.
        ASSERT_TRUE(car.FindComponent<RigidBody>()->IsSleeping());
        c.lower(car, frame, parts);
        StepSeconds(3.0);
        // The part centres are now 0.5 m below the car's origin and their half height is 0.6 m, so
        // the origin rests at 0.5 + 0.6 = 1.1 m.
        EXPECT_NEAR(car.Position().y, 1.1f, 0.03f) << "lowered half a metre, the parts lift the body";
        runtime.DestroyNow(car);
        runtime.DestroyNow(ground);
        StepFrames(1);
    }
}

TEST_F(PhysicsWorldTest, CollidersAddedAndRemovedAtRuntimeReshapeTheBody) {
    Ground();
    SceneObject& box = Box("Box", {0.0f, 5.0f, 0.0f});
    StepFrames(1);
    // A second collider below the first: the body lands on it.
    auto& leg = box.AddComponent<BoxCollider>();
    leg.size = {1.0f, 1.0f, 1.0f};
    // The leg spans y from -1.5 to -0.5 in the box's space, directly under the first collider, so
    // the body comes to rest with its origin at 1.5 m.
    leg.center = {0.0f, -1.0f, 0.0f};
    StepSeconds(3.0);
    EXPECT_NEAR(box.Position().y, 1.5f, 0.03f);
    // The body now stands on nothing. It must drop the last metre to 0.5 even if it had gone to
    // sleep on the leg.
    runtime.DestroyNow(leg);
    StepSeconds(2.0);
    EXPECT_NEAR(box.Position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsWorldTest, ScaledObjectsScaleTheirShapes) {
    Ground();
    SceneObject& box = Box("Box", {0.0f, 3.0f, 0.0f});
    // The unit box becomes 2 m tall, so its origin rests at 1.0 m; an unscaled shape would let it
    // sink to 0.5.
    box.SetLocalScale({1.0f, 2.0f, 1.0f});
    StepSeconds(3.0);
    EXPECT_NEAR(box.Position().y, 1.0f, 0.02f);
}

// The road is a triangle mesh; a car body sliding over the seams between its triangles must not catch on them.
TEST_F(PhysicsWorldTest, BoxSlidesAlongAMeshRoadWithoutCatchingOnItsSeams) {
    SceneObject& road = Create("Road");
    auto& strip = road.AddComponent<MeshCollider>();
    strip.mesh = testing_support::RoadStrip(400.0f, 12.0f, 600);
    strip.friction = 0.0f;
    SceneObject& car = Box("Car", {0.0f, 0.7f, 10.0f}, {1.8f, 1.4f, 4.2f}, 1200.0f);
    // With no friction on either side the car has no reason to slow down, so any loss of speed
    // comes from catching on a seam.
    car.FindComponent<BoxCollider>()->friction = 0.0f;
    StepFrames(1);
    car.FindComponent<RigidBody>()->SetLinearVelocity({0.0f, 0.0f, 20.0f});
    for (int second = 0; second < 10; ++second) {
        StepSeconds(1.0);
        // Checked every second, so that a failure tells roughly where along the road the car
        // caught.
        ASSERT_NEAR(car.FindComponent<RigidBody>()->LinearVelocity().z, 20.0f, 0.1f) << "after " << second + 1 << " s";
        ASSERT_NEAR(car.Position().y, 0.7f, 0.05f);
    }
    // Ten seconds at 20 m/s from z = 10 end at 10 + 200 = 210 m.
    EXPECT_NEAR(car.Position().z, 210.0f, 1.0f);
}

// A track builds the same road at every load: the shape's tree and edge data are built once in a runtime and shared
// by every later shape of the same triangles at the same scale, and the road drives the same on a shared one.
TEST_F(PhysicsWorldTest, AMeshBuiltAgainSharesItsTreeAndEdgesAndDrivesTheSame) {
    SceneObject& road = Create("Road");
    auto& strip = road.AddComponent<MeshCollider>();
    strip.mesh = testing_support::RoadStrip(400.0f, 12.0f, 600);
    const auto tree = [](const std::unique_ptr<btCollisionShape>& shape) {
        return static_cast<btBvhTriangleMeshShape&>(*shape).getOptimizedBvh();
    };
    const auto edges = [](const std::unique_ptr<btCollisionShape>& shape) {
        return static_cast<const btBvhTriangleMeshShape&>(*shape).getTriangleInfoMap();
    };
    const std::unique_ptr<btCollisionShape> first = strip.BuildShape(Vec3(1.0f));
    ASSERT_NE(tree(first), nullptr);
    ASSERT_NE(edges(first), nullptr);
    EXPECT_GT(edges(first)->size(), 0);
    // The same triangles in a mesh of their own, as the next load makes them.
    auto copy = std::make_shared<TriangleMesh>(*strip.mesh);
    strip.mesh = copy;
    const std::unique_ptr<btCollisionShape> again = strip.BuildShape(Vec3(1.0f));
    EXPECT_EQ(tree(again), tree(first));
    EXPECT_EQ(edges(again), edges(first));
    // Other triangles, or the same at another scale, are other shapes.
    EXPECT_NE(tree(strip.BuildShape(Vec3(2.0f))), tree(first));
    copy->vertices[5].y += 0.01f;
    EXPECT_NE(tree(strip.BuildShape(Vec3(1.0f))), tree(first));
    copy->vertices[5].y -= 0.01f;

    // The first shape gone, the shared data stays with the later ones: a box slides over the seams as before.
    strip.ShapeChanged();
    SceneObject& car = Box("Car", {0.0f, 0.7f, 10.0f}, {1.8f, 1.4f, 4.2f}, 1200.0f);
    StepFrames(1);
    car.FindComponent<RigidBody>()->SetLinearVelocity({0.0f, 0.0f, 20.0f});
    strip.friction = 0.0f;
    car.FindComponent<BoxCollider>()->friction = 0.0f;
    StepSeconds(2.0);
    EXPECT_NEAR(car.FindComponent<RigidBody>()->LinearVelocity().z, 20.0f, 0.1f);
    EXPECT_NEAR(car.Position().y, 0.7f, 0.05f);
}

// Destroying a body and its colliders in either order, and the world before everything, leaves no Bullet object
// behind that points at a dead component (the sanitizer build watches this).
TEST_F(PhysicsWorldTest, ComponentsCanBeDestroyedInAnyOrder) {
    Ground();
    SceneObject& a = Box("A", {0.0f, 0.5f, 0.0f});
    SceneObject& b = Box("B", {3.0f, 0.5f, 0.0f});
    SceneObject& c = TwoPartCar("C", {6.0f, 0.6f, 0.0f});
    StepSeconds(0.5);
    runtime.DestroyNow(*a.FindComponent<RigidBody>());  // body first: its collider becomes scenery
    StepFrames(2);
    runtime.DestroyNow(*a.FindComponent<BoxCollider>());
    runtime.DestroyNow(*b.FindComponent<BoxCollider>());  // collider first
    StepFrames(2);
    runtime.DestroyNow(*b.FindComponent<RigidBody>());
    // Takes one of the car's two colliders out first, so that the whole car is then destroyed in a
    // partly disabled state.
    c.Child(0).SetActive(false);
    StepFrames(2);
    runtime.DestroyNow(c);
    StepFrames(2);
    EXPECT_EQ(physics.Native().getNumCollisionObjects(), 1) << "only the ground is left";
}

TEST_F(PhysicsWorldTest, DisabledBodyLeavesItsCollidersAsScenery) {
    Ground();
    SceneObject& box = Box("Box", {0.0f, 3.0f, 0.0f});
    StepFrames(1);
    box.FindComponent<RigidBody>()->SetEnabled(false);
    // One step of falling has already moved the box slightly below 3 m, so the height to hold is
    // read back, not assumed.
    const float held = box.Position().y;
    StepSeconds(1.0);
    EXPECT_FLOAT_EQ(box.Position().y, held);
    box.FindComponent<RigidBody>()->SetEnabled(true);
    StepSeconds(2.0);
    EXPECT_NEAR(box.Position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsWorldTest, RaycastHonoursTheLayerMaskAndIgnoresTriggers) {
    Ground();
    SceneObject& prop = StaticBox("Prop", {0.0f, 1.0f, 0.0f}, Vec3(1.0f));
    prop.SetLayer(Layers::Index("Prop"));
    Trigger("Zone", {0.0f, 3.0f, 0.0f}, Vec3(2.0f));
    SceneObject& box = Box("Box", {5.0f, 0.5f, 0.0f});
    StepFrames(1);
    // A layer index is a bit position; Raycast takes a mask with one bit for each layer it may
    // hit.
    const unsigned road = 1u << Layers::Index("Road");
    const unsigned props = 1u << Layers::Index("Prop");

    const auto any = physics.Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -10.0f, 0.0f});
    ASSERT_TRUE(any);
    EXPECT_EQ(&any->collider->Object(), &prop);
    // The prop is 1 m tall around y = 1, so its top is at 1.5, and 10 - 1.5 gives the distance of
    // 8.5. The trigger, from y = 2 to 4, lies in the way and is passed over.
    EXPECT_NEAR(any->point.y, 1.5f, 1e-3f);
    EXPECT_NEAR(any->distance, 8.5f, 1e-3f);
    EXPECT_NEAR(any->normal.y, 1.0f, 1e-4f);

    const auto roadOnly = physics.Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -10.0f, 0.0f}, road);
    ASSERT_TRUE(roadOnly);
    EXPECT_EQ(roadOnly->collider->Object().Name(), "Ground");
    EXPECT_NEAR(roadOnly->point.y, 0.0f, 1e-3f);

    // The ray ends at y = 2, above the prop's top at 1.5, so the trigger is the only thing it
    // could meet, even with every layer allowed.
    EXPECT_FALSE(physics.Raycast({0.0f, 10.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, ~0u)) << "the trigger is not hit";
    EXPECT_FALSE(physics.Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -10.0f, 0.0f}, 0u));

    const auto body = physics.Raycast({5.0f, 10.0f, 0.0f}, {5.0f, -10.0f, 0.0f}, ~road & ~props);
    ASSERT_TRUE(body);
    EXPECT_EQ(&body->collider->Object(), &box);
}

// --- Determinism ------------------------------------------------------------------------------------------

std::pair<std::uint64_t, std::uint64_t> RunStack() {
    Runtime runtime;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    {
        PhysicsWorld physics(runtime);
        Scene& scene = runtime.ActiveScene();
        testing_support::AddGround(scene);
        std::vector<SceneObject*> boxes;
        // Rows of 4, 3, 2 and 1 boxes, 10 in all. Level 2, column 1, for example, is placed at x =
        // 1.05 + 1.0 + 0.02 = 2.07 and y = 0.5 + 2.04 = 2.54.
        for (int level = 0; level < 4; ++level)
            for (int column = 0; column < 4 - level; ++column) {
                // Slightly off-centre so the stack shifts and topples a little: a chaotic case.
                const Vec3 at{column * 1.05f + level * 0.5f + 0.01f * level, 0.5f + level * 1.02f, 0.03f * column};
                boxes.push_back(&testing_support::AddBox(scene, "Box", at, Vec3(1.0f), 1.0f + column));
            }
        boxes.push_back(&testing_support::AddBox(scene, "Thrown", {-6.0f, 1.0f, 0.2f}));
        runtime.Step(1.0f / 60.0f);
        // Sends the last box at the stack, so that the run includes a hard collision. It is set
        // before the first hash, which therefore already contains the throw.
        boxes.back()->FindComponent<RigidBody>()->SetLinearVelocity({12.0f, 2.0f, 0.0f});
        start = physics.StateHash();
        for (int i = 0; i < 600; ++i) runtime.Step(1.0f / 60.0f);
        end = physics.StateHash();
    }
    return {start, end};
}

TEST_F(PhysicsWorldTest, StateHashSeesOneBitOfAnyMovingBodyAndNothingStatic) {
    Ground();
    SceneObject& resting = Box("Resting", {0.0f, 0.5f, 0.0f});
    SceneObject& flying = Box("Flying", {4.0f, 6.0f, 0.0f});
    StepFrames(3);
    RigidBody& body = *flying.FindComponent<RigidBody>();
    RigidBody& still = *resting.FindComponent<RigidBody>();
    // The next larger float, the smallest change a value can have; a hash of rounded values would
    // miss it.
    const auto up = [](float value) { return std::nextafter(value, std::numeric_limits<float>::infinity()); };
    const std::uint64_t before = physics.StateHash();
    EXPECT_EQ(physics.StateHash(), before) << "reading the hash changes nothing";

    struct Nudge {
        const char* what;
        std::function<void()> apply;
        // Whether the hash has to change; false means that it has to stay the same.
        bool counts;
    };
    const Vec3 velocity = body.LinearVelocity();
    const Vec3 spin = still.AngularVelocity();
    const Vec3 position = flying.Position();
    const Quat rotation = flying.Rotation();
    const Nudge nudges[] = {
        // One ulp on one axis of either body is a different state.
        {"linear velocity", [&] { body.SetLinearVelocity({up(velocity.x), velocity.y, velocity.z}); }, true},
        {"angular velocity of the resting box", [&] { still.SetAngularVelocity({spin.x, spin.y, up(spin.z)}); }, true},
        {"position", [&] { body.Teleport({position.x, up(position.y), position.z}, rotation); }, true},
        // A new static box is scenery, not a body whose motion can differ between runs.
        {"static scenery", [&] { StaticBox("Wall", {20.0f, 1.0f, 0.0f}, Vec3(1.0f)); }, false},
    };
    for (const Nudge& nudge : nudges) {
        SCOPED_TRACE(nudge.what);
        // Taken anew for each nudge because the nudges pile up; against the first hash, the static
        // wall would seem to count.
        const std::uint64_t reference = physics.StateHash();
        nudge.apply();
        EXPECT_EQ(physics.StateHash() != reference, nudge.counts);
    }
}

TEST(PhysicsDeterminism, SameSceneGivesTheSamePosesBitForBit) {
    testing_support::LogCapture log;
    const auto first = RunStack();
    const auto second = RunStack();
    // Without this, a scene that never moved would pass the comparison below.
    EXPECT_NE(first.first, first.second) << "the scene moved";
    EXPECT_EQ(first.second, second.second);
}

}  // namespace
