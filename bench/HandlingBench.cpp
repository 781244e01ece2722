// How each shipped car drives, measured on the real vehicle model on a flat dry road (counter-steer assist off):
// 0-100 km/h, top speed, the slowing when lifting off at 100 km/h, braking from 100 km/h, steady grip on a 50 m
// skidpad (with the outer wheels' share of the tyre loads there against a rigid body's weight transfer), a 1-degree
// step of the front wheels at 150 km/h and a lift-off in a power slide; then, with the assist on and off, a
// sine-with-dwell swerve at 80 km/h and a 30-degree drift held on a 30 m circle. One benchmark per car runs every
// manoeuvre once and reports the figures as counters; the time column is only what the drives cost.
//   countersteer_bench --benchmark_filter=Handling/
// HandlingAsPlayed does the drift as players drive it, assist on: a keyboard player through the shipped input map
// holding it on a 30 m circle and swinging it from left to right, a pad player's still thumb, the slip against the
// throttle from one captured drift, donuts and letting go after a flick:
//   countersteer_bench --benchmark_filter=HandlingAsPlayed
// TyreCurves draws every car's side force against slip angle, a panel per drive type and axle, into
// docs/tyre-curves.svg (the README shows it): countersteer_bench --benchmark_filter=TyreCurves

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputMap.h"
#include "kits/vehicle/CarTemplate.h"
#include "tests/kits/vehicle/HandlingAsPlayed.h"
#include "tests/kits/vehicle/HandlingManoeuvres.h"

namespace {

const char* const kShippedCars[] = {"Corvanta", "Dunemoth", "Ferrowind", "Gravelhorn", "Quillon", "Scarabond", "Strixa"};

void Handling(benchmark::State& state, const std::string& name) {
    engine::Runtime loader;  // the resource cache and the log live in a runtime; each drive nests its own
    engine::Log::SetEchoToStderr(false);
    engine::Resources::SetRoot(CS_SOURCE_RESOURCES);
    const auto car = engine::Resources::Load<vehicle::CarTemplate>("cars/" + name);
    if (!car) {
        state.SkipWithError("the car template did not load");
        return;
    }
    for (auto _ : state) {
        namespace vt = vehicle_testing;
        const vt::StepSteerResponse step = vt::StepSteer(car);
        const vt::LiftOffResponse lift = vt::LiftOffInASlide(car);
        state.counters["accel_0_100_s"] = vt::ZeroToHundredSeconds(car);
        state.counters["top_kmh"] = vt::TopSpeedKmh(car);
        state.counters["stated_top_kmh"] = car->topSpeed;
        state.counters["coast_100_g"] = vt::LiftOffDecelerationG(car);
        state.counters["brake_100_0_m"] = vt::BrakingDistanceFrom100(car);
        const vt::SkidpadResponse skidpad = vt::Skidpad(car);
        state.counters["skidpad_50m_g"] = skidpad.lateralG;
        state.counters["skidpad_outer_share"] = skidpad.outerLoadShare;
        state.counters["skidpad_rigid_share"] = skidpad.rigidOuterShare;
        state.counters["skidpad_share_gap"] = skidpad.outerLoadShare - skidpad.rigidOuterShare;
        state.counters["step_peak_slip_deg"] = step.peakBodySlipDeg;
        state.counters["step_yaw_rise_s"] = step.yawRiseSeconds;
        state.counters["step_steady_g"] = step.steadyLateralG;
        state.counters["lift_slip_deg"] = lift.slipAtLiftDeg;
        state.counters["lift_rear_bite_s"] = lift.rearBiteSeconds;
        state.counters["lift_rear_grip_s"] = lift.rearGripSeconds;
        for (const bool assist : {true, false}) {
            const std::string with = assist ? "assist_" : "bare_";
            const vt::SineWithDwellResponse sine = vt::SineWithDwell(car, assist);
            state.counters["sine_amplitude_deg"] = sine.amplitudeDeg;
            state.counters["sine_" + with + "peak_slip_deg"] = sine.peakBodySlipDeg;
            state.counters["sine_" + with + "yaw_1s"] = sine.yawRatioAfter1s;
            state.counters["sine_" + with + "yaw_175s"] = sine.yawRatioAfter175s;
            const vt::DriftHoldResponse hold = vt::HoldDriftOnCircle(car, assist);
            state.counters["drift_" + with + "s"] = hold.heldSeconds;
            state.counters["drift_" + with + "slip_deg"] = hold.meanSlipDeg;
            state.counters["drift_" + with + "kmh"] = hold.meanSpeedKmh;
            state.counters["drift_" + with + "yaw_rad_s"] = hold.meanYawRate;
            state.counters["drift_" + with + "line_m"] = hold.worstLineErrorM;
        }
    }
}

/// The drift as players drive it (HandlingAsPlayed.h): the keyboard player's hold and transition through the
/// shipped input map, the still-thumb pad player's best hold, the slip against the throttle from one captured drift,
/// donuts and letting go after a flick.
void HandlingAsPlayed(benchmark::State& state, const std::string& name) {
    engine::Runtime loader;
    engine::Log::SetEchoToStderr(false);
    engine::Resources::SetRoot(CS_SOURCE_RESOURCES);
    const auto car = engine::Resources::Load<vehicle::CarTemplate>("cars/" + name);
    const auto keys = engine::Resources::Load<engine::InputMap>("InputMap");
    if (!car || !keys) {
        state.SkipWithError("the car template or the input map did not load");
        return;
    }
    for (auto _ : state) {
        namespace vt = vehicle_testing;
        const vt::KeyboardHoldResponse keyboard = vt::KeyboardDriftHold(car, keys);
        state.counters["kb_hold_s"] = keyboard.heldSeconds;
        state.counters["kb_slip_deg"] = keyboard.meanSlipDeg;
        state.counters["kb_radius_m"] = keyboard.meanRadiusM;
        state.counters["kb_look_ahead_s"] = keyboard.style.lookAheadSeconds;
        state.counters["kb_band_deg"] = keyboard.style.bandDeg;
        state.counters["kb_styles_5s"] = keyboard.stylesHolding5s;

        const vt::StillThumbResponse thumb = vt::StillThumbDrift(car, keys);
        state.counters["thumb_hold_s"] = thumb.heldSeconds;
        state.counters["thumb_steer"] = thumb.steer;
        state.counters["thumb_throttle"] = thumb.throttle;

        const vt::BestTransition transition = vt::KeyboardTransition(car, keys);
        const vt::TransitionResponse& swing = transition.best;
        state.counters["swing_entered"] = swing.entered ? 1.0 : 0.0;
        state.counters["swing_peak_yaw_rad_s"] = swing.peakYawRate;
        state.counters["swing_overshoot_deg"] = swing.overshootDeg;
        state.counters["swing_new_side_s"] = swing.newSideHeldSeconds;
        state.counters["swing_spun"] = swing.spun ? 1.0 : 0.0;
        state.counters["swing_look_ahead_s"] = transition.style.lookAheadSeconds;
        state.counters["swing_band_deg"] = transition.style.bandDeg;
        state.counters["swing_styles_entered"] = transition.stylesEntered;
        state.counters["swing_styles_spun"] = transition.stylesSpun;

        const vt::ThrottleMapResponse map = vt::ThrottleMap(car, thumb);
        for (std::size_t i = 0; i < map.slipDeg.size(); ++i)
            state.counters["map_slip_t" + std::to_string(2 + i) + "_deg"] = map.slipDeg[i];
        state.counters["map_largest_step_deg"] = map.largestStepDeg;
        state.counters["map_span_deg"] = map.spanDeg;
        state.counters["map_monotonic"] = map.monotonic ? 1.0 : 0.0;
        state.counters["map_steer"] = map.captureSteer;
        state.counters["donut_t6_slip_deg"] = map.donutSlipDeg[0];
        state.counters["donut_t10_slip_deg"] = map.donutSlipDeg[1];
        state.counters["donut_t6_yaw_rad_s"] = map.donutYawRate[0];
        state.counters["donut_t10_yaw_rad_s"] = map.donutYawRate[1];

        const vt::HandsOffResponse handsOff = vt::HandsOffAfterFlick(car);
        state.counters["hands_off_release_deg"] = handsOff.slipAtReleaseDeg;
        state.counters["hands_off_peak_deg"] = handsOff.peakSlipDeg;
        state.counters["hands_off_to_10deg_s"] = handsOff.secondsToTen;
    }
}

/// One car's tyre curves as the plot draws them.
struct CarCurves {
    std::string name;
    bool allWheelDrive = false;
    std::array<vehicle::TyreSettings, 2> axles;  // front, rear
};

std::string Format(const char* pattern, double a, double b = 0.0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

/// (share of the load) the side force a tyre passes to the road at `slipDeg`.
double SideShare(const vehicle::TyreSettings& tyre, double slipDeg) {
    return tyre.friction * tyre.grip.SideShare(static_cast<float>(slipDeg * 3.14159265 / 180.0), tyre.friction);
}

/// A car's look in the plot: its colour, and a dash pattern and marker shape of its own among the cars of its
/// drive type, so cars whose curves lie on each other still show apart.
struct CurveStyle {
    const char* colour;
    const char* dashes;  ///< an SVG stroke-dasharray, empty for solid
    int marker;          ///< 0 circle, 1 square, 2 triangle, 3 diamond
    int rank;            ///< the car's place among its drive type: its markers sit that far along
    double width;        ///< (px) the line's: wider for the earlier cars, drawn first, so one on top leaves an edge
};

std::string Marker(const CurveStyle& style, double x, double y) {
    const std::string paint = std::string(" fill=\"white\" stroke-width=\"1.4\" stroke=\"") + style.colour + "\"/>\n";
    switch (style.marker % 4) {
        case 0: return Format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.6\"", x, y) + paint;
        case 1: return Format("<rect x=\"%.1f\" y=\"%.1f\" width=\"6.4\" height=\"6.4\"", x - 3.2, y - 3.2) + paint;
        case 2:
            return Format("<polygon points=\"%.1f,%.1f ", x, y - 4.2) + Format("%.1f,%.1f ", x + 3.8, y + 3.0) +
                   Format("%.1f,%.1f\"", x - 3.8, y + 3.0) + paint;
        default:
            return Format("<polygon points=\"%.1f,%.1f ", x, y - 4.4) + Format("%.1f,%.1f ", x + 4.0, y) +
                   Format("%.1f,%.1f ", x, y + 4.4) + Format("%.1f,%.1f\"", x - 4.0, y) + paint;
    }
}

/// The SVG: small multiples, a row per drive type (rear-drive, then all-wheel-drive) and a column per axle, side
/// force over load (the friction share the tyre passes to the road) against slip angle from 0 to 60 degrees, one
/// line per car. Within a panel every car has its own colour, dash pattern, line width and marker shape, the
/// markers set further along the curve for each car so that lines on top of each other still show each car. The legend is a
/// column on the right, one car a line.
std::string TyreCurveSvg(const std::vector<CarCurves>& cars) {
    constexpr double kPanel = 360, kTall = 190, kLeft = 60, kTop = 64, kColumnGap = 60, kRowGap = 74;
    constexpr double kLegendX = kLeft + 2 * kPanel + kColumnGap + 40, kWidth = kLegendX + 190;
    constexpr double kHeight = kTop + 2 * kTall + kRowGap + 50;
    constexpr double kMaxSlip = 60.0, kMaxShare = 1.4;
    const char* const palette[] = {"#c0392b", "#2471a3", "#1e8449", "#b9770e", "#7d3c98", "#17a589", "#5d6d7e"};
    const char* const dashes[] = {"", "8 3", "2 3", "10 3 2 3"};
    int counts[2] = {0, 0};
    for (const CarCurves& car : cars) ++counts[car.allWheelDrive ? 1 : 0];
    std::vector<CurveStyle> styles;
    int ranks[2] = {0, 0};
    for (std::size_t car = 0; car < cars.size(); ++car) {
        const int type = cars[car].allWheelDrive ? 1 : 0;
        const int rank = ranks[type]++;
        styles.push_back({palette[car % 7], dashes[rank % 4], rank, rank, 1.4 + 1.0 * (counts[type] - 1 - rank)});
    }
    const auto dashed = [](const CurveStyle& style) {
        return *style.dashes ? std::string(" stroke-dasharray=\"") + style.dashes + "\"" : std::string();
    };

    std::string svg = Format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" ", kWidth, kHeight) +
                      "font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
                      "<text x=\"60\" y=\"26\" font-size=\"15\">Side force over tyre load against slip angle, "
                      "by drive type and axle</text>\n";
    const char* const rows[] = {"Rear-drive", "All-wheel-drive"};
    const char* const axles[] = {"front tyres", "rear tyres"};
    for (int row = 0; row < 2; ++row) {
        for (int axle = 0; axle < 2; ++axle) {
            const double x0 = kLeft + axle * (kPanel + kColumnGap), y0 = kTop + row * (kTall + kRowGap) + kTall;
            const auto px = [&](double slipDeg) { return x0 + slipDeg / kMaxSlip * kPanel; };
            const auto py = [&](double share) { return y0 - share / kMaxShare * kTall; };
            svg += Format("<text x=\"%.0f\" y=\"%.0f\" font-weight=\"bold\">", x0, y0 - kTall - 10) + rows[row] + ": " +
                   axles[axle] + "</text>\n";
            for (int deg = 0; deg <= 60; deg += 10) {
                svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" ", px(deg), py(0)) +
                       Format("x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", px(deg), py(kMaxShare));
                svg += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", px(deg), y0 + 16) +
                       std::to_string(deg) + "</text>\n";
            }
            for (int tenth = 0; tenth <= 14; tenth += 2) {
                const double share = tenth / 10.0;
                svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" ", px(0), py(share)) +
                       Format("x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", px(kMaxSlip), py(share));
                svg += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">", px(0) - 6, py(share) + 4) +
                       Format("%.1f", share) + "</text>\n";
            }
            svg += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">slip angle (degrees)</text>\n",
                          px(kMaxSlip / 2), y0 + 32);
            for (std::size_t car = 0; car < cars.size(); ++car) {
                if (cars[car].allWheelDrive != (row == 1)) continue;
                const vehicle::TyreSettings& tyre = cars[car].axles[static_cast<std::size_t>(axle)];
                std::string points;
                for (int step = 0; step <= 240; ++step) {
                    const double slipDeg = kMaxSlip * step / 240.0;
                    points += Format("%.1f,%.1f ", px(slipDeg), py(SideShare(tyre, slipDeg)));
                }
                svg += Format("<polyline fill=\"none\" stroke-width=\"%.1f\" ", styles[car].width) + "stroke=\"" +
                       styles[car].colour + "\"" + dashed(styles[car]) + " points=\"" + points + "\"/>\n";
                // A marker every 10 degrees, each car's 2.5 degrees further along than the one before it.
                for (double slipDeg = 3.0 + 2.5 * styles[car].rank; slipDeg < kMaxSlip; slipDeg += 10.0)
                    svg += Marker(styles[car], px(slipDeg), py(SideShare(tyre, slipDeg)));
            }
        }
    }
    // The legend: a line per car, grouped as the rows are.
    double y = kTop + 4;
    for (int row = 0; row < 2; ++row) {
        svg += Format("<text x=\"%.0f\" y=\"%.0f\" font-weight=\"bold\">", kLegendX, y) + rows[row] + "</text>\n";
        y += 20;
        for (std::size_t car = 0; car < cars.size(); ++car) {
            if (cars[car].allWheelDrive != (row == 1)) continue;
            svg += Format("<line x1=\"%.0f\" y1=\"%.0f\" ", kLegendX, y - 4) +
                   Format("x2=\"%.0f\" y2=\"%.0f\" ", kLegendX + 36, y - 4) + "stroke-width=\"2\" stroke=\"" +
                   styles[car].colour + "\"" + dashed(styles[car]) + "/>\n";
            svg += Marker(styles[car], kLegendX + 18, y - 4);
            svg += Format("<text x=\"%.0f\" y=\"%.0f\">", kLegendX + 46, y) + cars[car].name + "</text>\n";
            y += 20;
        }
        y += 14;
    }
    return svg + "</svg>\n";
}

void TyreCurves(benchmark::State& state) {
    engine::Runtime loader;
    engine::Log::SetEchoToStderr(false);
    engine::Resources::SetRoot(CS_SOURCE_RESOURCES);
    std::vector<CarCurves> cars;
    for (const char* name : kShippedCars) {
        const auto car = engine::Resources::Load<vehicle::CarTemplate>(std::string("cars/") + name);
        if (!car) {
            state.SkipWithError("a car template did not load");
            return;
        }
        cars.push_back({name, car->wheels[0].driven || car->wheels[1].driven, {car->tyres.front, car->tyres.rear}});
    }
    std::string svg;
    for (auto _ : state) svg = TyreCurveSvg(cars);
    const std::filesystem::path docs = std::filesystem::path(CS_SOURCE_RESOURCES).parent_path() / "docs";
    std::filesystem::create_directories(docs);
    std::ofstream(docs / "tyre-curves.svg", std::ios::binary) << svg;
    state.counters["svg_bytes"] = static_cast<double>(svg.size());
}

BENCHMARK(TyreCurves)->Iterations(1)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
    for (const char* name : kShippedCars)
        benchmark::RegisterBenchmark((std::string("Handling/") + name).c_str(), Handling, std::string(name))
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    for (const char* name : kShippedCars)
        benchmark::RegisterBenchmark((std::string("HandlingAsPlayed/") + name).c_str(), HandlingAsPlayed,
                                     std::string(name))
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
