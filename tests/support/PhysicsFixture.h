#pragma once
// A headless runtime with a physics world, scene helpers from PhysicsScene.h, and a component that records every
// collision and trigger report it hears, for tests of anything that touches or enters things.

#include <string>
#include <vector>

#include "engine/physics/PhysicsEvents.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/PhysicsScene.h"
#include "tests/support/RuntimeFixture.h"

namespace testing_support {

/// One report as a listener heard it, copied out of the callback.
struct HeardContact {
    std::string what;    ///< "collision-enter", "collision-exit", "trigger-enter", "trigger-exit"
    std::string other;   ///< the other collider's object name
    std::string self;    ///< this side's collider's object name (collisions only)
    engine::Handle<engine::Collider> otherCollider;
    engine::Vec3 relativeVelocity{0.0f};
    std::vector<engine::ContactPoint> contacts;
    std::int64_t frame = 0;
};

class ContactRecorder : public engine::Component, public engine::CollisionListener, public engine::TriggerListener {
public:
    std::vector<HeardContact> heard;

    std::size_t Count(const std::string& what) const {
        std::size_t n = 0;
        for (const HeardContact& h : heard) n += h.what == what;
        return n;
    }
    std::vector<HeardContact> Of(const std::string& what) const {
        std::vector<HeardContact> found;
        for (const HeardContact& h : heard)
            if (h.what == what) found.push_back(h);
        return found;
    }

    void OnCollisionEnter(const engine::Collision& c) override { Note("collision-enter", c); }
    void OnCollisionExit(const engine::Collision& c) override { Note("collision-exit", c); }
    void OnTriggerEnter(engine::Collider& other) override { NoteTrigger("trigger-enter", other); }
    void OnTriggerExit(engine::Collider& other) override { NoteTrigger("trigger-exit", other); }

private:
    void Note(const char* what, const engine::Collision& c) {
        heard.push_back({what, c.OtherObject().Name(), c.thisCollider->Object().Name(), c.otherCollider,
                         c.relativeVelocity, c.contacts, engine::Time::FrameCount()});
    }
    void NoteTrigger(const char* what, engine::Collider& other) {
        heard.push_back({what, other.Object().Name(), "", &other, engine::Vec3(0.0f), {}, engine::Time::FrameCount()});
    }
};

class PhysicsFixture : public RuntimeFixture {
protected:
    using RuntimeFixture::RuntimeFixture;
    engine::Scene& SceneRef() { return runtime.ActiveScene(); }
    engine::SceneObject& Ground(engine::Vec3 top = {0.0f, 0.0f, 0.0f}) { return AddGround(SceneRef(), top); }
    engine::SceneObject& Box(const std::string& name, engine::Vec3 position, engine::Vec3 size = engine::Vec3(1.0f),
                             float mass = 1.0f) {
        return AddBox(SceneRef(), name, position, size, mass);
    }
    engine::SceneObject& StaticBox(const std::string& name, engine::Vec3 position, engine::Vec3 size) {
        return AddStaticBox(SceneRef(), name, position, size);
    }
    engine::SceneObject& Trigger(const std::string& name, engine::Vec3 position, engine::Vec3 size) {
        return AddTrigger(SceneRef(), name, position, size);
    }
    engine::SceneObject& TwoPartCar(const std::string& name, engine::Vec3 position) {
        return AddTwoPartCar(SceneRef(), name, position);
    }

    /// Declared after the runtime, so it goes before it.
    engine::PhysicsWorld physics{runtime};
};

}  // namespace testing_support
