#include "kits/vehicle/VehicleRaycaster.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

namespace {

/// A bare Bullet world: a bumpy mesh road turned and moved off the origin, a second mesh over part of it (a patch
/// under cover), a crate on the road, a trigger volume and the car's own body, all where the wheel rays reach.
class RaycasterWorld : public testing::Test {
protected:
    RaycasterWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        road = Mesh(40, 1.0f, 0.0f);
        cover = Mesh(10, 1.0f, 0.02f);
        AddStatic(*road, btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(-20.0f, 0.0f, -15.0f)), 0.9f);
        AddStatic(*cover, btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(-2.0f, 0.0f, -2.0f)), 0.6f);
        crate = AddBody(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)), btVector3(1.5f, 0.6f, 1.0f), 0);
        trigger = AddBody(std::make_unique<btBoxShape>(btVector3(1.0f, 1.0f, 1.0f)), btVector3(-1.0f, 0.5f, 0.0f),
                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
        car = AddBody(std::make_unique<btBoxShape>(btVector3(0.9f, 0.3f, 2.0f)), btVector3(0.0f, 0.8f, 0.0f), 0);
        world.updateAabbs();
        world.computeOverlappingPairs();
    }
    ~RaycasterWorld() override {
        for (auto& object : objects) world.removeCollisionObject(object.get());
    }

    /// A grid of `cells` squares each way with a rolling height, so that a ray meets several triangles' boxes.
    std::unique_ptr<btTriangleMesh> Mesh(int cells, float size, float lift) {
        auto mesh = std::make_unique<btTriangleMesh>();
        const auto at = [&](int i, int j) {
            return btVector3(i * size, lift + 0.15f * std::sin(i * 0.7f) * std::cos(j * 0.45f), j * size);
        };
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                mesh->addTriangle(at(i, j), at(i, j + 1), at(i + 1, j));
                mesh->addTriangle(at(i + 1, j), at(i, j + 1), at(i + 1, j + 1));
            }
        return mesh;
    }
    void AddStatic(btTriangleMesh& mesh, const btTransform& place, float friction) {
        shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(&mesh, true));
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shapes.back().get());
        object->setWorldTransform(place);
        object->setFriction(friction);
        world.addCollisionObject(object.get());
        objects.push_back(std::move(object));
    }
    btCollisionObject* AddBody(std::unique_ptr<btCollisionShape> shape, const btVector3& at, int flags) {
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(40.0f, inertia);
        auto body = std::make_unique<btRigidBody>(40.0f, nullptr, shape.get(), inertia);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        body->setCollisionFlags(body->getCollisionFlags() | flags);
        world.addRigidBody(body.get());
        shapes.push_back(std::move(shape));
        btCollisionObject* added = body.get();
        objects.push_back(std::move(body));
        return added;
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::unique_ptr<btTriangleMesh> road, cover;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btCollisionObject* crate = nullptr;
    btCollisionObject* trigger = nullptr;
    btCollisionObject* car = nullptr;
};

struct Cast {
    void* object = nullptr;
    btVehicleRaycaster::btVehicleRaycasterResult result;
};

bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(&a, &b, 3 * sizeof(btScalar)) == 0; }

// Rays tested against what was gathered for them find, bit for bit, what the world's ray test finds: on both
// meshes, on the crate, through the trigger, never the car itself, and past the gathered box as well.
TEST_F(RaycasterWorld, GatheredRaysFindWhatTheWorldsRayTestFinds) {
    vehicle::VehicleRaycaster gathered(world, *car);
    vehicle::VehicleRaycaster plain(world, *car);
    int hits = 0, onCrate = 0, onCover = 0;
    for (int step = 0; step < 400; ++step) {
        // A car's four wheels, wandering over the road and a little tilted.
        const btVector3 centre(-4.0f + 0.021f * step, 0.9f, -3.0f + 0.017f * step);
        const btVector3 down = btVector3(0.03f * std::sin(step * 0.1f), -1.0f, 0.02f).normalized();
        std::vector<std::pair<btVector3, btVector3>> rays;
        btVector3 low = centre, high = centre;
        for (const btVector3 corner : {btVector3(-0.8f, 0, 1.3f), btVector3(0.8f, 0, 1.3f), btVector3(-0.8f, 0, -1.2f),
                                       btVector3(0.8f, 0, -1.2f)}) {
            const btVector3 from = centre + corner;
            const btVector3 to = from + down * 1.1f;
            rays.emplace_back(from, to);
            low.setMin(from);
            low.setMin(to);
            high.setMax(from);
            high.setMax(to);
        }
        // The last ray of every few steps reaches past the box it was gathered for.
        if (step % 5 == 0) rays.back().second += btVector3(0.0f, -0.5f, 0.3f);
        gathered.GatherAround(low, high);
        for (const auto& [from, to] : rays) {
            Cast a, b;
            a.object = gathered.castRay(from, to, a.result);
            b.object = plain.castRay(from, to, b.result);
            ASSERT_EQ(a.object, b.object) << "step " << step;
            EXPECT_NE(a.object, car);
            EXPECT_NE(a.object, trigger);
            if (!a.object) continue;
            ++hits;
            onCrate += a.object == crate;
            onCover += static_cast<btCollisionObject*>(a.object)->getFriction() == 0.6f;
            EXPECT_TRUE(SameBits(a.result.m_hitPointInWorld, b.result.m_hitPointInWorld)) << "step " << step;
            EXPECT_TRUE(SameBits(a.result.m_hitNormalInWorld, b.result.m_hitNormalInWorld)) << "step " << step;
            EXPECT_EQ(std::memcmp(&a.result.m_distFraction, &b.result.m_distFraction, sizeof(btScalar)), 0);
            EXPECT_EQ(gathered.SurfaceFrictionFrom(from), plain.SurfaceFrictionFrom(from));
        }
        gathered.Forget();
    }
    // The wander met every kind of surface.
    EXPECT_GT(hits, 1200);
    EXPECT_GT(onCrate, 0);
    EXPECT_GT(onCover, 0);
}

}  // namespace
