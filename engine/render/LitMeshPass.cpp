/*
 * Draws the frame's meshes with one of two builds of the lit shader. DrawOpaque picks the build,
 * loads the frame's uniforms into it, culls and splits the items, and draws the opaque ones;
 * DrawSeeThrough finishes with the list and the shader that DrawOpaque left behind, so it must
 * follow it in the same frame. The lists hold pointers into the caller's items, which must stay
 * alive and unmoved until then. Both go through Draw, which uploads a mesh when needed and sets
 * its uniforms. Build must have succeeded before either is called.
 */
#include "engine/render/LitMeshPass.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/SceneObject.h"
#include "engine/render/GpuMeshCache.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/SceneTarget.h"
#include "engine/render/ShaderSources.h"
#include "engine/render/ShadowPass.h"

namespace engine {
namespace {

constexpr GLint kShadowMapUnit = 1;

}  // namespace

// Locations are looked up once here and kept for the draws. Those that only the velocity form has
// stay -1 in the plain one, and GL silently ignores a uniform set at location -1, so shared code
// may set them for either form.
bool LitMeshPass::BuildVariant(Variant& variant, const ShaderSource& source, bool writesVelocity) {
    ShaderProgram& program = variant.program;
    if (!program.Build(source.name, source.vertex, source.fragment)) return false;
    variant.at = {
        .viewProjection = program.Locate("uViewProjection"),
        .shadowMatrix = program.Locate("uShadowMatrix"),
        .cameraPosition = program.Locate("uCameraPosition"),
        .sunDirection = program.Locate("uSunDirection"),
        .sunColor = program.Locate("uSunColor"),
        .ambientSky = program.Locate("uAmbientSky"),
        .ambientGround = program.Locate("uAmbientGround"),
        .shadowsOn = program.Locate("uShadowsOn"),
        .shadowFadeStart = program.Locate("uShadowFadeStart"),
        .shadowFadeEnd = program.Locate("uShadowFadeEnd"),
        .fogColor = program.Locate("uFogColor"),
        .fogDensity = program.Locate("uFogDensity"),
        .lightCount = program.Locate("uLightCount"),
        .lightPosition = program.Locate("uLightPosition"),
        .lightColor = program.Locate("uLightColor"),
        .lightDirection = program.Locate("uLightDirection"),
        .targetSize = writesVelocity ? program.Locate("uTargetSize") : -1,
        .model = program.Locate("uModel"),
        .previousModelViewProjection = writesVelocity ? program.Locate("uPreviousModelViewProjection") : -1,
        .normalMatrix = program.Locate("uNormalMatrix"),
        .baseColor = program.Locate("uBaseColor"),
        .emission = program.Locate("uEmission"),
        .specular = program.Locate("uSpecular"),
        .shininess = program.Locate("uShininess"),
        .unlit = program.Locate("uUnlit"),
        .receiveShadows = program.Locate("uReceiveShadows"),
    };
    // The sampler's texture unit never changes; a program keeps its uniforms.
    program.Use();
    // glUniform calls write to the program in use, hence Use above. DrawOpaque must bind the
    // shadow map to this same unit.
    glUniform1i(program.Locate("uShadowMap"), kShadowMapUnit);
    if (writesVelocity) glUniform1f(program.Locate("uVelocityScale"), SceneTarget::kVelocityScale);
    glUseProgram(0);
    return true;
}

// The second form isn't tried if the first fails. Pointing current at a form here keeps it
// non-null before the first DrawOpaque.
bool LitMeshPass::Build() {
    current = &plain;
    return BuildVariant(plain, ShaderSources::Lit(), false) &&
           BuildVariant(withVelocity, ShaderSources::LitWithVelocity(), true);
}

void LitMeshPass::Release() {
    plain.program.Release();
    withVelocity.program.Release();
}

void LitMeshPass::DrawOpaque(const FrameView& view, const SceneLights& lights, const SunShadow& shadow,
                             const std::vector<DrawItem>& items, bool writeVelocity, GpuMeshCache& meshes,
                             RenderSystem::FrameStats& stats) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Faces whose cross(b - a, c - a) points at the viewer land clockwise on screen in the engine's
    // left-handed axes.
    glFrontFace(GL_CW);
    // Chosen before anything reads it: SetFrameUniforms and Draw both take their locations from
    // current, and those are valid only for the program in use.
    current = writeVelocity ? &withVelocity : &plain;
    current->program.Use();
    SetFrameUniforms(view, lights, shadow);
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, shadow.depth);
    glActiveTexture(GL_TEXTURE0);

    opaque.clear();
    // Emptied here too, not only at the end of DrawSeeThrough, so a frame whose see-through pass
    // was skipped leaves no stale pointers.
    seeThrough.clear();
    for (const DrawItem& item : items) {
        // Items outside the frustum reach neither list, so each is counted as culled once,
        // whatever its kind.
        if (!SphereVisible(view.frustum, item.center, item.radius)) {
            ++stats.culled;
            continue;
        }
        (item.opaque ? opaque : seeThrough).push_back(&item);
    }
    // Near to far: what is hidden behind a nearer mesh fails the depth test before it is shaded, which on a
    // software rasteriser is most of the frame's cost. Equal depths keep the order they were enabled in.
    std::stable_sort(opaque.begin(), opaque.end(),
                     [](const DrawItem* a, const DrawItem* b) { return a->viewDepth < b->viewDepth; });
    for (const DrawItem* item : opaque) Draw(*item, meshes, stats);
}

void LitMeshPass::DrawSeeThrough(GpuMeshCache& meshes, RenderSystem::FrameStats& stats) {
    if (seeThrough.empty()) return;
    // Each surface blends over what is already in the target, so the farther one has to be there
    // first.
    std::sort(seeThrough.begin(), seeThrough.end(),
              [](const DrawItem* a, const DrawItem* b) { return a->viewDepth > b->viewDepth; });
    // A surface with alpha 0.25 ends up as 0.25 of its own colour plus 0.75 of what was there.
    glEnable(GL_BLEND);
    // The target's alpha keeps the gloss of the opaque surface behind (read by the reflections).
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Without depth writes, a see-through surface cannot hide another that is drawn after it.
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    current->program.Use();  // its frame's uniforms are set; the target takes no velocity now
    for (const DrawItem* item : seeThrough) Draw(*item, meshes, stats);
    glDisable(GL_CULL_FACE);
    // Writes go back on, as this flag also masks depth clears.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    seeThrough.clear();
}

void LitMeshPass::SetFrameUniforms(const FrameView& view, const SceneLights& lights, const SunShadow& shadow) {
    const Locations& at = current->at;
    const Vec3 ambient = Rgb(view.env.ambient) * view.env.ambientIntensity;
    glUniformMatrix4fv(at.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniformMatrix4fv(at.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadow.matrix));
    glUniform3fv(at.cameraPosition, 1, glm::value_ptr(view.eye));
    glUniform3fv(at.sunDirection, 1, glm::value_ptr(lights.sunDirection));
    glUniform3fv(at.sunColor, 1, glm::value_ptr(lights.sunColor));
    // The sky's own light from above, less of it bounced up from the ground.
    glUniform3fv(at.ambientSky, 1, glm::value_ptr(ambient));
    glUniform3fv(at.ambientGround, 1, glm::value_ptr(ambient * 0.45f));
    glUniform1i(at.shadowsOn, shadow.on ? 1 : 0);
    // The fade band is the last fifth of the shadow distance: for 90 m it starts at 72 m.
    glUniform1f(at.shadowFadeStart, shadow.distance * 0.8f);
    glUniform1f(at.shadowFadeEnd, shadow.distance);
    glUniform3fv(at.fogColor, 1, glm::value_ptr(Rgb(view.env.fogColor)));
    glUniform1f(at.fogDensity, std::max(view.env.fogDensity, 0.0f));
    glUniform2f(at.targetSize, static_cast<float>(view.width), static_cast<float>(view.height));
    // Kept for Draw, which combines it with each mesh's previous pose.
    previousViewProjection = view.previousViewProjection;

    // Zero-filled and sent whole, whatever the number of lights; uLightCount tells how many slots
    // are in use. Needs lights.locals to hold at most kMaxLights entries, as light i fills slot i.
    std::array<Vec4, ShaderSources::kMaxLights> positions{};
    std::array<Vec4, ShaderSources::kMaxLights> colors{};
    std::array<Vec4, ShaderSources::kMaxLights> directions{};
    for (std::size_t i = 0; i < lights.locals.size(); ++i) {
        const Light& light = *lights.locals[i];
        const bool spot = light.type == LightType::Spot;
        positions[i] = Vec4(light.Object().DrawnPosition(), light.range);
        // The fourth component carries the kind: 2 for a spot, 1 for anything else.
        colors[i] = Vec4(Rgb(light.color) * light.intensity, spot ? 2.0f : 1.0f);
        // The cone's half angle as a cosine: the default 45 degrees gives cos 22.5, about 0.924.
        // The clamp keeps the half angle below 90 degrees, so the cosine stays positive.
        const float cosOuter = std::cos(glm::radians(std::clamp(light.spotAngle, 1.0f, 179.0f)) * 0.5f);
        directions[i] = Vec4(glm::normalize(light.Object().DrawnRotation() * kForward), cosOuter);
    }
    const auto count = static_cast<GLsizei>(ShaderSources::kMaxLights);
    glUniform1i(at.lightCount, static_cast<GLint>(lights.locals.size()));
    glUniform4fv(at.lightPosition, count, glm::value_ptr(positions[0]));
    glUniform4fv(at.lightColor, count, glm::value_ptr(colors[0]));
    glUniform4fv(at.lightDirection, count, glm::value_ptr(directions[0]));
}

void LitMeshPass::Draw(const DrawItem& item, GpuMeshCache& meshes, RenderSystem::FrameStats& stats) {
    const Locations& at = current->at;
    const Material& material = item.renderer->material;
    // The mesh pointer must not be null, as Upload dereferences it. The reference stays valid
    // through the draw, because only Sweep and Release remove entries.
    const GpuMeshCache::GpuMesh& mesh = meshes.Upload(item.renderer->mesh);
    // The inverse transpose keeps normals at right angles to their surface under uneven scale:
    // stretching x by 2 multiplies a normal's x by 0.5.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix4fv(at.model, 1, GL_FALSE, glm::value_ptr(item.model));
    if (current == &withVelocity) {
        // Uses both last frame's camera and last frame's pose, so movement of either counts as
        // motion.
        const Mat4 previousModelViewProjection = previousViewProjection * item.previousModel;
        glUniformMatrix4fv(at.previousModelViewProjection, 1, GL_FALSE, glm::value_ptr(previousModelViewProjection));
    }
    glUniformMatrix3fv(at.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4f(at.baseColor, material.baseColor.r, material.baseColor.g, material.baseColor.b,
                std::clamp(material.baseColor.a, 0.0f, 1.0f));
    glUniform4f(at.emission, material.emission.r, material.emission.g, material.emission.b, material.emission.a);
    glUniform1f(at.specular, std::clamp(material.specular, 0.0f, 1.0f));
    glUniform1f(at.shininess, std::clamp(material.shininess, 2.0f, 256.0f));
    glUniform1i(at.unlit, material.unlit ? 1 : 0);
    glUniform1i(at.receiveShadows, item.renderer->receiveShadows ? 1 : 0);
    GpuMeshCache::Draw(mesh);
    ++stats.drawCalls;
    // Exact, since Mesh::SetData keeps only whole triangles.
    stats.triangles += mesh.indexCount / 3;
}

}  // namespace engine
