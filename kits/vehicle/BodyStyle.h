#pragma once
// How a car's body looks, read from the "visual" block of its car template: the side and plan outlines the body
// is lofted along, its glasshouse, lamps, bumpers and trim. Nothing here touches the physics: the wheelbase,
// track, ride height and the body's length and width come from the template's chassis and wheels, and the
// outlines are laid over them.
//
// Positions along the car are shares of its length, 0 at the nose and 1 at the tail; heights are metres above
// the floor of the chassis box; widths are shares of the chassis' half width unless the field says metres.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace vehicle {

/// A curve through (along, value) points, sorted by `along`, read between them with a smooth cubic.
struct ProfileCurve {
    std::vector<engine::Vec2> points;

    /// The value at `along`; held flat past the first and last points; 0 for an empty curve.
    float At(float along) const;
    bool Empty() const { return points.empty(); }
    float Start() const { return points.empty() ? 0.0f : points.front().x; }
    float End() const { return points.empty() ? 0.0f : points.back().x; }
};

/// A lamp's lens on the nose or the tail, as seen from straight ahead or behind.
struct LampShape {
    engine::Vec2 across{0.45f, 0.8f};  ///< (m) from the centre line to its inner and outer edge
    engine::Vec2 height{0.5f, 0.6f};   ///< (m) above the floor, bottom and top edge
    float sweep = 0.0f;                ///< (m) the top edge lies this much further out than the bottom one
};

struct WingShape {
    float height = 0.0f;    ///< (m) above the boot deck; 0: no wing
    float chord = 0.28f;    ///< (m) front to back
    float span = 0.85f;     ///< share of the body's width
    float along = 0.94f;    ///< share of the length where its middle sits
};

/// Tubes over an open car's seats: a hoop at each end, rails between them and stays back to the tail.
struct RollCage {
    float height = 0.0f;  ///< (m) top of the hoops above the floor; 0: no cage
    float from = 0.35f;   ///< share of the length at the front hoop
    float to = 0.7f;      ///< ... at the rear hoop
};

struct BodyStyle {
    /// Top of the lower body from nose to tail: the bonnet, the waist under the windows, the boot deck. (m)
    ProfileCurve deckLine{{{0.0f, 0.4f}, {0.3f, 0.55f}, {0.7f, 0.6f}, {1.0f, 0.5f}}};
    /// Top of the glasshouse: its first point is the foot of the windscreen (the bonnet's length), the second
    /// the windscreen's top, the last but one the rear screen's top and the last its foot (the boot's start).
    /// Fewer than three points: an open car without a glasshouse. (m)
    ProfileCurve roofLine{{{0.32f, 0.6f}, {0.48f, 0.98f}, {0.7f, 0.98f}, {0.85f, 0.62f}}};
    /// Bottom of the body, raised at the ends for the approach and departure angles. (m)
    ProfileCurve floorLine{{{0.0f, 0.12f}, {0.12f, 0.0f}, {0.9f, 0.0f}, {1.0f, 0.12f}}};
    /// Half width at the shoulder along the car, shares of the chassis' half width.
    ProfileCurve planLine{{{0.0f, 0.82f}, {0.08f, 0.97f}, {0.5f, 1.0f}, {0.92f, 0.97f}, {1.0f, 0.85f}}};
    float tumblehome = 0.82f;     ///< roof half width as a share of the shoulder's
    float shoulderDrop = 0.1f;    ///< (m) from the deck's edge down to the widest line of the side
    float sideTuck = 0.08f;       ///< share of the half width the side draws in towards the sill
    float crown = 0.03f;          ///< (m) the bonnet's and roof's rise at the centre line over their edges
    std::vector<float> pillars{0.6f};  ///< shares of the length where pillars split the side windows
    float archClearance = 0.035f;  ///< (m) gap round the tyre's top to the arch's edge, over the spring's travel
    float archFlare = 0.02f;      ///< (m) the arches stand out this far beyond the tyre's outer face
    bool cladding = false;        ///< unpainted plastic round the arches and along the sills (off-road cars)
    float bumperHeight = 0.3f;    ///< (m) top of the bumpers; the bumpers are unpainted up to it
    bool paintedBumpers = false;  ///< bumpers in the body colour, only the lower lip unpainted
    float grilleWidth = 0.35f;    ///< (m) half width of the grille between the headlamps
    LampShape headLamp;
    LampShape tailLamp{{0.5f, 0.82f}, {0.52f, 0.62f}, 0.0f};
    LampShape reverseLamp{{0.3f, 0.45f}, {0.52f, 0.58f}, 0.0f};
    WingShape wing;
    bool roofRack = false;        ///< two bars across the roof
    RollCage rollCage;
    bool spareWheel = false;      ///< a spare wheel hung on the tailgate
    bool metallic = false;        ///< the body paint carries a metallic flake

    /// What makes this style unusable, in words; empty when it is sound.
    std::string FirstProblem() const;
    /// The style in a car template's "visual" block over the defaults above. Throws engine::JsonFieldError,
    /// naming the field, on a value of the wrong type or a style that fails FirstProblem.
    static BodyStyle FromJson(const nlohmann::json& visual, const std::string& where);
};

}  // namespace vehicle
