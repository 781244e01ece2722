#pragma once
// The wheel rays of one car: they hit what the car's body would collide with, but never the car itself or
// trigger volumes (speed-limit zones, checkpoints).

#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

class btCollisionObject;
class btDynamicsWorld;

namespace vehicle {

class VehicleRaycaster : public btVehicleRaycaster {
public:
    VehicleRaycaster(btDynamicsWorld& world, const btCollisionObject& self) : world(world), self(self) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
    btDynamicsWorld& world;
    const btCollisionObject& self;
};

}  // namespace vehicle
