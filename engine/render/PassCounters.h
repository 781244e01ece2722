#pragma once
// Private to the renderer: counts the fragments each pass of a frame shades, while RenderSystem::CountFragments
// is on (benchmarks, tests): the driver's fragment-shader invocations (ARB_pipeline_statistics_query) where it
// has them, and everywhere the samples that passed the depth test. The first counts what was rasterised (a
// software renderer counts whole 4x4 blocks, depth-rejected or not); the second what was written, which is what
// a depth-tested pass shades on hardware that tests depth first. Read back after the frame, which waits for it.

#include <epoxy/gl.h>

#include <array>

#include "engine/render/RenderSystem.h"

namespace engine {

class PassCounters {
public:
    /// Turns counting on or off; the queries are made the first time it is on.
    void Enable(bool on);
    bool Enabled() const { return enabled; }
    /// Brackets one pass; passes do not nest.
    void Begin(FramePass pass);
    void End();
    /// Waits for this frame's counts and writes them into `stats` (nothing when counting is off).
    void Collect(RenderSystem::FrameStats& stats);
    void Release();

private:
    bool enabled = false;
    bool invocations = false;  // the driver counts shader invocations
    std::array<GLuint, kFramePassCount> queries{};  // invocations
    std::array<GLuint, kFramePassCount> samples{};  // samples passed
    std::array<bool, kFramePassCount> used{};
    int open = -1;
};

}  // namespace engine
