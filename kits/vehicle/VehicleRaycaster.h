#pragma once
// The wheel rays of one car: they hit what the car's body would collide with, but never the car itself or
// trigger volumes (speed-limit zones, checkpoints). Bullet keeps only that a wheel's ray hit something, so the
// raycaster also remembers, for its last rays, the surface friction of the static scenery each one hit: the car
// reads the road under each wheel from there.

#include <array>
#include <cstddef>
#include <optional>

#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>
#include <LinearMath/btVector3.h>

class btCollisionObject;
class btDynamicsWorld;

namespace vehicle {

class VehicleRaycaster : public btVehicleRaycaster {
public:
    /// The rays of the car whose body is `self`.
    VehicleRaycaster(btDynamicsWorld& world, const btCollisionObject& self);
    ~VehicleRaycaster() override = default;
    VehicleRaycaster(const VehicleRaycaster&) = delete;
    VehicleRaycaster& operator=(const VehicleRaycaster&) = delete;

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

    /// The surface friction of the static scenery that the last ray cast from `from` (a wheel's spring mount,
    /// within 1 cm) hit; nothing when that ray missed or hit a body, or no recent ray came from there.
    std::optional<float> SurfaceFrictionFrom(const btVector3& from) const;

private:
    struct Hit {
        btVector3 from{0, 0, 0};
        float friction = -1.0f;  // below 0: nothing static was hit
    };

    btDynamicsWorld& world;
    const btCollisionObject& self;
    std::array<Hit, 8> hits{};  // the latest rays, two steps' worth of four wheels
    std::size_t next = 0;
};

}  // namespace vehicle
