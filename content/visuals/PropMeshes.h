#pragma once
// Meshes of the things a track and the garage show, built in code: car bodies, wheels, street lights,
// buildings, cones, barrels and crates. Each is centred as its comment says, +Z forward, +Y up, in metres.
// Painted parts carry paint mask 1, so a MeshRenderer's material.baseColor recolours them (the shop's body
// paint); glass, rubber, lamps and trim keep their own colours.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace content {

/// The body of a car, in the car's own space with the origin at the centre of the chassis box. The vehicle
/// kit fills it from its car template: halfExtents = chassis.halfExtents, wheelCentres = each wheel's position,
/// wheelRadius and wheelWidth as fitted.
struct CarBodyShape {
    engine::Vec3 halfExtents{0.9f, 0.45f, 2.2f};  ///< (m) half width, height and length of the chassis box
    std::vector<engine::Vec3> wheelCentres;       ///< (m) arches are cut above these; empty: a body without arches
    float wheelRadius = 0.33f;            ///< (m)
    float wheelWidth = 0.225f;            ///< (m)
    float archClearance = 0.1f;           ///< (m) room above and around each tyre for the suspension to move
};

/// One wheel, axle along X through the origin, as the vehicle kit's wheel models describe it.
struct WheelShape {
    float radius = 0.33f;    ///< (m) tyre outer radius
    float width = 0.225f;    ///< (m) tread width
    float rimRadius = 0.22f;  ///< (m) below radius
    int spokeCount = 5;      ///< 0: a solid disc, otherwise 3..24
    engine::Color rimColor{0.75f, 0.76f, 0.78f, 1.0f};
    engine::Color tyreColor{0.06f, 0.06f, 0.06f, 1.0f};
};

class PropMeshes {
public:
    /// Lower body with wheel arches, a glass cabin with a painted roof, bumpers, head- and tail lamps.
    static std::shared_ptr<engine::Mesh> CarBody(const CarBodyShape& shape);
    /// Tyre with sidewalls, rim barrel, spokes (or a disc) and hub on both faces. Nothing is painted.
    static std::shared_ptr<engine::Mesh> Wheel(const WheelShape& shape);
    /// Pole standing on the origin, an arm reaching along +Z and a lamp housing at its end. The lamp's
    /// glowing face is StreetLightLamp(), placed at StreetLightLampPosition().
    static std::shared_ptr<engine::Mesh> StreetLight(float height = 8.0f, float armLength = 2.0f);
    static std::shared_ptr<engine::Mesh> StreetLightLamp();
    static engine::Vec3 StreetLightLampPosition(float height = 8.0f, float armLength = 2.0f);
    /// A block standing on the origin with rows of windows on its four walls and a roof ledge; the walls are
    /// painted, `seed` varies which windows are lit.
    static std::shared_ptr<engine::Mesh> Building(engine::Vec3 size, engine::Color wallColor, std::uint32_t seed = 1);
    /// A traffic cone on the origin, about 0.7 m high: orange, with a white band and a black foot.
    static std::shared_ptr<engine::Mesh> Cone();
    /// An oil drum standing on the origin (0.9 m high) with two rolled rings; painted.
    static std::shared_ptr<engine::Mesh> Barrel();
    /// A wooden crate with its bottom on the origin, `size` metres along each edge, framed planks.
    static std::shared_ptr<engine::Mesh> Crate(float size = 1.0f);
};

}  // namespace content
