#pragma once
// Shows another player's car in the paint and wheels its owner chose (the owner's CarLook properties): as the
// car starts and whenever the owner changes them. Never stores anything: the look is the owner's, not ours.

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/online/RoomCallbackRegistration.h"

namespace engine {
class MeshRenderer;
}
namespace vehicle {
class VehicleController;
}

namespace game {

struct CarLook;

class NetworkedCarLook : public engine::Component, public multiplayer::RoomCallbacks {
public:
    engine::Handle<engine::MeshRenderer> bodyRenderer;  ///< the body mesh the paint goes on
    /// Called after a wheel set was fitted, so the car's drawn wheels and arches follow; set by the scene.
    std::function<void(vehicle::VehicleController&)> onWheelsFitted;

    /// The wheel catalogue index fitted now; -1 while the car keeps its own.
    std::int32_t FittedWheel() const { return fittedWheel; }

    void OnPlayerPropertiesChanged(const multiplayer::Player& player, const multiplayer::PropertyTable& changes) override;

protected:
    void OnEnable() override;
    void OnDisable() override { registration.reset(); }

private:
    /// The owner's actor number, from the networked car on this object; 0 without one.
    std::int32_t Owner() const;
    void Apply(const CarLook& look);

    std::int32_t fittedWheel = -1;
    std::optional<RoomCallbackRegistration> registration;
};

}  // namespace game
