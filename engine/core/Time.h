#pragma once
// The frame clock of the current runtime: its time scale (0 pauses scaled time), this frame's steps, and the
// running totals.

#include <cstdint>

namespace engine {

class Time {
public:
    /// Scale applied to scaled time; 1 is real time, 0 pauses it. Negative values are treated as 0.
    static float Scale();
    static void SetScale(float scale);

    /// Scaled seconds of this frame; inside fixed-step callbacks, the fixed step (1/60 s).
    static float Delta();
    /// Real seconds of this frame, whatever the scale.
    static float UnscaledDelta();
    /// The fixed physics step: 1/60 s.
    static constexpr float kFixedDelta = 1.0f / 60.0f;
    static float FixedDelta() { return kFixedDelta; }
    /// How far this frame's time has run past the last fixed step, in steps, 0..1 (0 when frames and steps
    /// keep pace). Drawn poses blend the last step's start and end by it (SceneObject::DrawnLocalToWorld).
    static float FixedAlpha();

    /// Scaled seconds since the runtime started, and since the current scene was loaded.
    static double Seconds();
    static double SecondsSinceSceneLoad();
    /// Real seconds since the runtime started.
    static double UnscaledSeconds();
    /// Frames stepped since the runtime started; the first frame is 1.
    static std::int64_t FrameCount();

    /// The clock's values; each runtime has its own.
    struct State {
        float scale = 1.0f;
        float delta = 0.0f;
        float unscaledDelta = 0.0f;
        float fixedAlpha = 0.0f;
        double seconds = 0.0;
        double sceneLoadedAt = 0.0;
        double unscaledSeconds = 0.0;
        std::int64_t frameCount = 0;
    };

private:
    friend class Runtime;
    static State& Current();
};

}  // namespace engine
