/*
 * Brackets the passes of a frame with GL queries and turns their results into per-pass counts.
 * Begin closes a pass left open and Collect closes the last, so End may be omitted between passes.
 * Collect then waits for the results and clears the marks for the next frame.
 */
#include "engine/render/PassCounters.h"

namespace engine {

void PassCounters::Enable(bool on) {
    enabled = on;
    // A nonzero first name means the queries exist, so switching on again reuses them.
    if (!on || samples[0] != 0) return;
    invocations = epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
    if (invocations) glGenQueries(static_cast<GLsizei>(queries.size()), queries.data());
    glGenQueries(static_cast<GLsizei>(samples.size()), samples.data());
}

void PassCounters::Begin(FramePass pass) {
    if (!enabled) return;
    // GL allows one active query per target, so the previous pass must end first.
    End();
    const auto index = static_cast<std::size_t>(pass);
    if (invocations) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries[index]);
    glBeginQuery(GL_SAMPLES_PASSED, samples[index]);
    used[index] = true;
    open = static_cast<int>(index);
}

void PassCounters::End() {
    if (!enabled || open < 0) return;
    if (invocations) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    glEndQuery(GL_SAMPLES_PASSED);
    open = -1;
}

void PassCounters::Collect(RenderSystem::FrameStats& stats) {
    if (!enabled) return;
    End();
    stats.fragmentsCounted = true;
    stats.fragmentsAreInvocations = invocations;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        GLuint64 invoked = 0, passed = 0;
        // Only queries begun this frame are read; a pass that did not run reports 0.
        if (used[i]) {
            glGetQueryObjectui64v(samples[i], GL_QUERY_RESULT, &passed);
            if (invocations) glGetQueryObjectui64v(queries[i], GL_QUERY_RESULT, &invoked);
        }
        stats.fragments[i] = invocations ? invoked : passed;
        stats.samplesPassed[i] = passed;
        used[i] = false;
    }
}

void PassCounters::Release() {
    if (queries[0] != 0) glDeleteQueries(static_cast<GLsizei>(queries.size()), queries.data());
    if (samples[0] != 0) glDeleteQueries(static_cast<GLsizei>(samples.size()), samples.data());
    // Zeroed names let the next Enable(true) create new queries.
    queries = {};
    samples = {};
    used = {};
    open = -1;
}

}  // namespace engine
