#pragma once
// What a car's engine sounds like, as the game's synthesised engine sound reads it from the "engineSound" block
// of resources/cars/<Name>.json: the engine's layout and its exhaust and intake, nothing the driving uses.

#include <cstdint>

namespace vehicle {

struct EngineSoundSettings {
    std::int32_t cylinders = 4;  ///< 1..16, four-stroke: a firing every 720 / cylinders degrees of the crank
    /// 0..1, how unevenly the cylinders fire and pull: 0 an even hum (an inline six, a flat-plane V8), 1 a lumpy,
    /// loping beat (a cross-plane V8, a big twin) whose half orders are heard under the firing note.
    float firingUnevenness = 0.15f;
    float exhaustHz = 140.0f;  ///< (Hz) 40..1000, the exhaust's main resonance: low is a deep pipe
    float exhaustRasp = 0.4f;  ///< 0..1, the exhaust's hard edge on the throttle: high harmonics and grit
    float intakeHz = 900.0f;   ///< (Hz) 200..5000, the intake's resonance: its roar or induction howl
    float intakeLevel = 0.3f;  ///< 0..1, how much of the intake is heard beside the exhaust
};

}  // namespace vehicle
