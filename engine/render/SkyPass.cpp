/*
 * Paints the sky gradient and sun glow behind the scene with one triangle. Build must succeed
 * before Draw, which needs its program, uniform locations and vertex array. Draw inverts the
 * camera's rotation and projection so the fragment shader can turn each pixel into a view
 * direction. It puts depth writes and GL_LESS back afterwards, but leaves culling and blending
 * off.
 */
#include "engine/render/SkyPass.h"

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/RenderFrame.h"
#include "engine/render/ShaderSources.h"

namespace engine {

bool SkyPass::Build() {
    const ShaderSource& source = ShaderSources::Sky();
    if (!program.Build(source.name, source.vertex, source.fragment)) return false;
    at = {
        .inverseViewRotationProjection = program.Locate("uInverseViewRotationProjection"),
        .skyTop = program.Locate("uSkyTop"),
        .skyHorizon = program.Locate("uSkyHorizon"),
        .skyGround = program.Locate("uSkyGround"),
        .sunToward = program.Locate("uSunToward"),
        .sunColor = program.Locate("uSunColor"),
    };
    // A core profile draws nothing without a bound vertex array, even though the corners come from
    // gl_VertexID.
    glGenVertexArrays(1, &emptyVao);
    return true;
}

void SkyPass::Release() {
    if (emptyVao != 0) glDeleteVertexArrays(1, &emptyVao);
    emptyVao = 0;
    program.Release();
}

void SkyPass::Draw(const FrameView& view, const SceneLights& lights, RenderSystem::FrameStats& stats) {
    // Drawn after the opaque meshes, at the far plane: only the pixels nothing covers pass the depth test and
    // are shaded.
    glEnable(GL_DEPTH_TEST);
    // The triangle sits at depth 1.0, so GL_LESS would reject it against a buffer cleared to 1.0.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Directions only: the sky is as far away wherever the camera stands.
    Mat4 rotationOnly = view.view;
    rotationOnly[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const Mat4 inverse = glm::inverse(view.projection * rotationOnly);
    program.Use();
    glUniformMatrix4fv(at.inverseViewRotationProjection, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(at.skyTop, 1, glm::value_ptr(Rgb(view.env.skyTop)));
    glUniform3fv(at.skyHorizon, 1, glm::value_ptr(Rgb(view.env.skyHorizon)));
    glUniform3fv(at.skyGround, 1, glm::value_ptr(Rgb(view.env.skyGround)));
    glUniform3fv(at.sunToward, 1, glm::value_ptr(-lights.sunDirection));
    glUniform3fv(at.sunColor, 1, glm::value_ptr(lights.sunColor));
    glBindVertexArray(emptyVao);
    // Corners (-1,-1), (3,-1) and (-1,3) enclose the whole -1..1 square.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // glClear obeys this mask too.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    ++stats.drawCalls;
    ++stats.fullScreenPasses;
}

}  // namespace engine
