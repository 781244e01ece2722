#pragma once
// Builds a car's body from its body style and its physics: rounded sections lofted between the style's side
// and plan outlines over the chassis box, wheel arches cut round where the wheels really sit, the glasshouse
// as separate glass, lenses laid on the nose and tail for the head, tail and reversing lamps, unpainted
// bumpers, grille and cladding, mirrors, and an optional wing and roof rack. Car space: +Z forward, +Y up,
// the origin at the centre of the chassis box, in metres.

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "kits/vehicle/BodyStyle.h"

namespace content {

/// What the body is built over, from the car template and the wheels as fitted.
struct CarBodyFrame {
    engine::Vec3 halfExtents{0.9f, 0.45f, 2.2f};  ///< (m) the chassis box
    std::vector<engine::Vec3> wheelCentres;       ///< (m) with the springs at rest length
    float wheelRadius = 0.33f;                    ///< (m)
    float wheelWidth = 0.225f;                    ///< (m)
    float springSag = 0.0f;                       ///< (m) how far the car's weight lifts the wheels into the arches
};

/// A lamp's lens, its mesh centred on `centre` so a lamp object placed there carries it.
struct LampLens {
    std::shared_ptr<engine::Mesh> mesh;  ///< empty when the lamp found no body to sit on
    engine::Vec3 centre{0.0f};           ///< (m) in car space
};

struct CarBodyParts {
    std::shared_ptr<engine::Mesh> body;   ///< painted shell (paint mask 1) with its unpainted trim
    std::shared_ptr<engine::Mesh> glass;  ///< windscreen, side windows and rear screen; unpainted
    std::array<LampLens, 2> headLamps;    ///< left, right
    std::array<LampLens, 2> tailLamps;    ///< left, right; they are the brake lamps too
    std::array<LampLens, 2> reverseLamps; ///< left, right

    /// Triangles of the body, its glass and every lens together.
    std::size_t TriangleCount() const;
};

class CarBodyBuilder {
public:
    static CarBodyParts Build(const vehicle::BodyStyle& style, const CarBodyFrame& frame);
};

}  // namespace content
