#pragma once
// How a player's car looks to the others of a room: the body paint and wheel set the garage stored for the
// selected car, shared as the player's multiplayer::kCarPaintKey and kCarWheelKey properties.

#include <cstdint>
#include <optional>

#include "engine/core/Color.h"
#include "kits/multiplayer/Properties.h"
#include "kits/multiplayer/ProtocolNames.h"

namespace game {

struct CarLook {
    engine::Color paint{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t wheel = -1;  ///< index into the wheel catalogue; -1: the car's own wheels

    /// The save's look of the car the race would use ("SelectedPlayerCarIndex"): its stored paint, else its
    /// template's, and its stored wheel set, else its own.
    static CarLook OfSelectedCar();
    /// The look as player properties, both keys set.
    multiplayer::PropertyTable ToProperties() const;
    /// The look a player's properties carry; nothing when they carry no paint.
    static std::optional<CarLook> FromProperties(const multiplayer::PropertyTable& properties);
};

}  // namespace game
