#pragma once
// Small physics scenes built in code, shared by the physics, vehicle and race tests and the benchmarks: ground,
// boxes, walls, trigger volumes and a road strip mesh. Header only; no test framework needed.

#include <memory>
#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace testing_support {

/// A static box whose top face is at `top`, on the "Road" layer.
inline engine::SceneObject& AddGround(engine::Scene& scene, engine::Vec3 top = {0.0f, 0.0f, 0.0f},
                                      engine::Vec3 size = {200.0f, 1.0f, 200.0f}) {
    engine::SceneObject& ground = scene.CreateObject("Ground");
    ground.SetLayer(engine::Layers::Index("Road"));
    ground.SetPosition(top - engine::Vec3(0.0f, size.y * 0.5f, 0.0f));
    ground.AddComponent<engine::BoxCollider>().size = size;
    return ground;
}

/// Static scenery: a box collider without a body.
inline engine::SceneObject& AddStaticBox(engine::Scene& scene, const std::string& name, engine::Vec3 position,
                                         engine::Vec3 size) {
    engine::SceneObject& box = scene.CreateObject(name);
    box.SetPosition(position);
    box.AddComponent<engine::BoxCollider>().size = size;
    return box;
}

/// A dynamic box: rigid body and box collider on one object.
inline engine::SceneObject& AddBox(engine::Scene& scene, const std::string& name, engine::Vec3 position,
                                   engine::Vec3 size = engine::Vec3(1.0f), float mass = 1.0f) {
    engine::SceneObject& box = scene.CreateObject(name);
    box.SetPosition(position);
    box.AddComponent<engine::RigidBody>().mass = mass;
    box.AddComponent<engine::BoxCollider>().size = size;
    return box;
}

/// A box trigger volume of static scenery.
inline engine::SceneObject& AddTrigger(engine::Scene& scene, const std::string& name, engine::Vec3 position,
                                       engine::Vec3 size) {
    engine::SceneObject& volume = scene.CreateObject(name);
    volume.SetPosition(position);
    auto& collider = volume.AddComponent<engine::BoxCollider>();
    collider.size = size;
    collider.isTrigger = true;
    return volume;
}

/// A car-sized body whose two box colliders sit on child objects "Front" and "Rear", one behind the other along +Z.
inline engine::SceneObject& AddTwoPartCar(engine::Scene& scene, const std::string& name, engine::Vec3 position,
                                          float mass = 1200.0f) {
    engine::SceneObject& car = scene.CreateObject(name);
    car.SetPosition(position);
    car.AddComponent<engine::RigidBody>().mass = mass;
    for (const auto& [part, z] : {std::pair{"Front", 1.0f}, std::pair{"Rear", -1.0f}}) {
        engine::SceneObject& child = car.CreateChild(part);
        child.SetLocalPosition({0.0f, 0.0f, z});
        child.AddComponent<engine::BoxCollider>().size = {1.8f, 1.2f, 2.0f};
    }
    return car;
}

/// A flat strip along +Z from z = 0 to `length`, `width` wide, at y = 0, two triangles per segment, facing up.
inline std::shared_ptr<engine::TriangleMesh> RoadStrip(float length, float width, int segments) {
    auto mesh = std::make_shared<engine::TriangleMesh>();
    for (int i = 0; i <= segments; ++i) {
        const float z = length * static_cast<float>(i) / static_cast<float>(segments);
        mesh->vertices.push_back({-width * 0.5f, 0.0f, z});
        mesh->vertices.push_back({width * 0.5f, 0.0f, z});
    }
    for (int i = 0; i < segments; ++i) {
        const unsigned l0 = 2u * i, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
        mesh->indices.insert(mesh->indices.end(), {l0, l1, r0, r0, l1, r1});
    }
    return mesh;
}

}  // namespace testing_support
