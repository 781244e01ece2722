/*
 * Turns the JSON description of a car's body into a BodyStyle and evaluates its profile curves.
 * FromJson reads the curves first, then the plain values, lamps, wing and roll cage, and runs
 * FirstProblem on the finished style before returning it. Input that breaks a rule ends in a
 * JsonFieldError, so a caller gets a checked style or none. ReadCurve keeps the points of a curve
 * in strictly rising order, and ProfileCurve::At depends on that order both to find a segment and
 * to divide by its length.
 */
#include "kits/vehicle/BodyStyle.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"

namespace vehicle {
namespace {

/// A curve as [[along, value], ...]; along rising, each within 0..1.
void ReadCurve(const nlohmann::json& object, const std::string& where, const char* key, ProfileCurve& out) {
    const auto found = object.find(key);
    // A curve that is not given leaves `out` as it was, whereas an empty list replaces it with an
    // empty curve.
    if (found == object.end()) return;
    const std::string path = where + "." + key;
    if (!found->is_array()) throw engine::JsonFieldError(path + " must be a list of [along, value] pairs");
    ProfileCurve curve;
    for (std::size_t i = 0; i < found->size(); ++i) {
        const nlohmann::json& point = (*found)[i];
        if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number())
            throw engine::JsonFieldError(fmt::format("{}[{}] must be a pair of numbers [along, value]", path, i));
        const engine::Vec2 p{point[0].get<float>(), point[1].get<float>()};
        if (!(p.x >= 0.0f && p.x <= 1.0f) || !std::isfinite(p.y))
            throw engine::JsonFieldError(fmt::format("{}[{}] must lie along the car, within 0..1", path, i));
        // Two points at the same place are refused too, since the slopes in At divide by the
        // distance between neighbours.
        if (!curve.points.empty() && !(p.x > curve.points.back().x))
            throw engine::JsonFieldError(fmt::format("{}[{}] must lie behind the point before it", path, i));
        curve.points.push_back(p);
    }
    // The points are gathered aside and moved in only once all have passed, so an error part-way
    // leaves `out` untouched.
    out = std::move(curve);
}

// Fills the lamp in place. Whether its edges are in order is left to FirstProblem, which needs
// both ends of each pair.
void ReadLamp(const engine::JsonFields& fields, const char* key, LampShape& lamp) {
    const engine::JsonFields section = fields.Object(key);
    section.Read("across", lamp.across);
    section.Read("height", lamp.height);
    section.Read("sweep", lamp.sweep);
}

}  // namespace

float ProfileCurve::At(float along) const {
    // An empty curve is 0 everywhere, and beyond its ends a curve keeps its end value. A single
    // point is therefore a constant, and the code below can count on two points with `along`
    // strictly between the first and the last.
    if (points.empty()) return 0.0f;
    if (along <= points.front().x) return points.front().y;
    if (along >= points.back().x) return points.back().y;
    const auto after = std::upper_bound(points.begin(), points.end(), along,
                                        [](float a, const engine::Vec2& p) { return a < p.x; });
    // The segment starts at the last point not beyond `along`: with points at 0, 0.4 and 1, 0.4
    // gives i = 1 and t = 0, which returns that point's own value.
    const std::size_t i = static_cast<std::size_t>(after - points.begin()) - 1;
    const engine::Vec2 a = points[i];
    const engine::Vec2 b = points[i + 1];
    // Monotone cubic (Fritsch-Carlson): smooth through the points, never overshooting them, so a flat roof
    // stays flat and a deck never rises above its highest point.
    const auto slope = [&](std::size_t k) {
        // An end point has one neighbour, so it takes the slope of its only segment.
        if (k == 0 || k + 1 >= points.size()) {
            const engine::Vec2 p = points[k == 0 ? 0 : k - 1], q = points[k == 0 ? 1 : k];
            return (q.y - p.y) / (q.x - p.x);
        }
        const float left = (points[k].y - points[k - 1].y) / (points[k].x - points[k - 1].x);
        const float right = (points[k + 1].y - points[k].y) / (points[k + 1].x - points[k].x);
        // At a peak, a dip or the edge of a flat stretch the curve levels out; this also keeps
        // zero slopes out of the division below.
        if (left * right <= 0.0f) return 0.0f;
        // The harmonic mean leans to the gentler side: slopes of 1 and 3 give 1.5, not 2.
        return 2.0f / (1.0f / left + 1.0f / right);
    };
    const float h = b.x - a.x;
    const float t = (along - a.x) / h;
    const float t2 = t * t, t3 = t2 * t;
    // The slopes are per unit of `along` while t runs 0..1 over the segment, hence the factor h.
    return (2 * t3 - 3 * t2 + 1) * a.y + (t3 - 2 * t2 + t) * h * slope(i) + (-2 * t3 + 3 * t2) * b.y +
           (t3 - t2) * h * slope(i + 1);
}

// Returns the message for the first rule broken, or an empty string if none is. The deck's point
// count comes first because the roof check reads the deck line.
std::string BodyStyle::FirstProblem() const {
    if (deckLine.points.size() < 2) return "visual.deckLine needs at least two points";
    if (planLine.Empty()) return "visual.planLine needs at least one point";
    // Written as a negated range so that a NaN fails as well.
    for (const engine::Vec2& p : planLine.points)
        if (!(p.y > 0.2f && p.y <= 1.5f)) return "visual.planLine's widths must lie within 0.2..1.5 of the chassis";
    for (const engine::Vec2& p : deckLine.points)
        if (!(p.y > 0.05f)) return "visual.deckLine must stay above the floor";
    // The second roof point is taken as the windscreen's top: at 1.3 over a deck of 0.9 it stands
    // 0.4 clear. A roof line of fewer than three points skips this check.
    if (roofLine.points.size() >= 3) {
        const float up = roofLine.points[1].y - deckLine.At(roofLine.points[1].x);
        if (!(up > 0.1f)) return "visual.roofLine's windscreen top must stand at least 0.1 m over the deck";
    }
    if (!(tumblehome > 0.3f && tumblehome <= 1.0f)) return "visual.tumblehome must lie within 0.3..1";
    if (!(archClearance >= 0.0f)) return "visual.archClearance must be at least 0 m";
    if (headLamp.across.x >= headLamp.across.y || headLamp.height.x >= headLamp.height.y)
        return "visual.headLamp's inner edge must lie inside its outer one and its bottom under its top";
    if (tailLamp.across.x >= tailLamp.across.y || tailLamp.height.x >= tailLamp.height.y)
        return "visual.tailLamp's inner edge must lie inside its outer one and its bottom under its top";
    return {};
}

BodyStyle BodyStyle::FromJson(const nlohmann::json& visual, const std::string& where) {
    if (!visual.is_object()) throw engine::JsonFieldError(where + " must be an object");
    BodyStyle style;
    ReadCurve(visual, where, "deckLine", style.deckLine);
    ReadCurve(visual, where, "roofLine", style.roofLine);
    ReadCurve(visual, where, "floorLine", style.floorLine);
    ReadCurve(visual, where, "planLine", style.planLine);
    const engine::JsonFields fields(visual, where);
    fields.Read("tumblehome", style.tumblehome);
    fields.Read("shoulderDrop", style.shoulderDrop);
    fields.Read("sideTuck", style.sideTuck);
    fields.Read("crown", style.crown);
    fields.Read("pillars", style.pillars);
    fields.Read("archClearance", style.archClearance);
    fields.Read("archFlare", style.archFlare);
    fields.Read("cladding", style.cladding);
    fields.Read("bumperHeight", style.bumperHeight);
    fields.Read("paintedBumpers", style.paintedBumpers);
    fields.Read("grilleWidth", style.grilleWidth);
    ReadLamp(fields, "headLamp", style.headLamp);
    ReadLamp(fields, "tailLamp", style.tailLamp);
    ReadLamp(fields, "reverseLamp", style.reverseLamp);
    const engine::JsonFields wing = fields.Object("wing");
    wing.Read("height", style.wing.height);
    wing.Read("chord", style.wing.chord);
    wing.Read("span", style.wing.span);
    wing.Read("along", style.wing.along);
    fields.Read("roofRack", style.roofRack);
    fields.Read("spareWheel", style.spareWheel);
    const engine::JsonFields cage = fields.Object("rollCage");
    cage.Read("height", style.rollCage.height);
    cage.Read("from", style.rollCage.from);
    cage.Read("to", style.rollCage.to);
    fields.Read("metallic", style.metallic);
    // Checked last, because some rules compare one curve or edge with another and need all of them
    // read.
    if (const std::string problem = style.FirstProblem(); !problem.empty()) throw engine::JsonFieldError(problem);
    return style;
}

}  // namespace vehicle
