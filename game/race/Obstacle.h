#pragma once
// A prop that reacts to being hit hard: it rests asleep until touched, then may set off its blow effect and
// disappear a few seconds later.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/physics/PhysicsEvents.h"

namespace engine {
class RigidBody;
}

namespace game {

class Obstacle : public engine::Component, public engine::CollisionListener {
public:
    std::string name = "Prop";  ///< not used by the race
    std::int32_t points = 0;    ///< not used by the race
    bool crashed = false;       ///< not used by the race
    bool destroy = true;        ///< remove the prop kDestroyDelay seconds after a hard hit
    bool kinematize = true;     ///< the prop's body sleeps until a contact wakes it
    /// The blow effect's object, shown on a hard hit; may be empty. (The engine has no particle systems yet,
    /// so there is no emission module to switch off before the first frame.)
    engine::Handle<engine::SceneObject> blow;

    static constexpr float kMinimumImpact = 5.0f;  ///< (m/s) relative speed below which a hit is ignored
    static constexpr float kDestroyDelay = 5.0f;   ///< (s) scaled time

    void OnCollisionEnter(const engine::Collision& collision) override;

protected:
    void OnFirstFrame() override;

private:
    engine::Handle<engine::RigidBody> rigid;
};

}  // namespace game
