// How each shipped car drives, measured on the real vehicle model on a flat dry road (counter-steer assist off):
// 0-100 km/h, top speed, the slowing when lifting off at 100 km/h, braking from 100 km/h, steady grip on a 50 m
// skidpad, a 1-degree step of the front wheels at 150 km/h and a lift-off in a power slide; then, with the assist on
// and off, a sine-with-dwell swerve at 80 km/h and a 30-degree drift held on a 30 m circle. One benchmark per car
// runs every manoeuvre once and reports the figures as counters; the time column is only what the drives cost.
//   countersteer_bench --benchmark_filter=Handling

#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "kits/vehicle/CarTemplate.h"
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
        state.counters["skidpad_50m_g"] = vt::SkidpadLateralG(car);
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

const bool kRegistered = [] {
    for (const char* name : kShippedCars)
        benchmark::RegisterBenchmark((std::string("Handling/") + name).c_str(), Handling, std::string(name))
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
