/*
 * Builds quads on the CPU for skid marks, smoke and rain, and draws each kind in one blended call
 * through a shared shader program. The Draw methods gather vertices from the enabled components
 * into scratch, upload them to a stream buffer of their own and bracket the draw with Begin and
 * End. Since scratch is shared, it is cleared before each refill and its contents must be uploaded
 * before another Draw method runs. Build has to succeed before the first draw, because it creates
 * both the program and the buffers.
 */
#include "engine/render/SpritePass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/EnabledList.h"
#include "engine/render/RainStreaks.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/ShaderSources.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/SmokeParticles.h"

namespace engine {
namespace {

/// 0..1 from an index and a salt, the same on every machine: where a streak or a drop of that index goes.
float Hash01(std::uint32_t index, std::uint32_t salt) {
    // The two odd multipliers spread neighbouring indices and salts apart before mixing, so index
    // 1 with salt 2 does not land beside index 2 with salt 1.
    std::uint32_t h = index * 0x9E3779B1u ^ salt * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // A float holds 24 bits exactly, so the top 24 bits are kept and divided by 2^24; the result
    // can reach 0 but stays below 1.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// Floor rounds down for negatives too, so -0.25 gives 0.75 rather than -0.25; the rain's wrapping
// depends on this.
float Fract(float value) { return value - std::floor(value); }

// Runs as the layout callback of StreamBuffer::Create: the attribute pointers latch onto the
// buffer bound at that moment. Slots 0, 1 and 2 must match the shader's inputs, and the offsets
// follow Vertex if its fields move.
void SpriteLayout() {
    using Vertex = SpritePass::Vertex;
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
}

}  // namespace

bool SpritePass::Build() {
    const ShaderSource& source = ShaderSources::Sprite();
    if (!program.Build(source.name, source.vertex, source.fragment)) return false;
    at = {
        .viewProjection = program.Locate("uViewProjection"),
        .cameraPosition = program.Locate("uCameraPosition"),
        .fogColor = program.Locate("uFogColor"),
        .fogDensity = program.Locate("uFogDensity"),
    };
    // Reached only once the program has built, so a failed Build creates no buffers.
    marks.Create(&SpriteLayout);
    smoke.Create(&SpriteLayout);
    rain.Create(&SpriteLayout);
    return true;
}

void SpritePass::Release() {
    marks.Destroy();
    smoke.Destroy();
    rain.Destroy();
    // The new buffers of a later Build start empty; a record left here would match unchanged marks
    // and skip their upload.
    marksUploaded.clear();
    program.Release();
}

void SpritePass::Begin(const FrameView& view) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour blends by source alpha, while the zero and one factors leave the target's alpha as it
    // was.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);  // the gloss underneath stays
    // Sprites are still tested against the scene's depth but do not write their own, so a soft
    // edge cannot cut out what is drawn behind it later.
    glDepthMask(GL_FALSE);
    // glUniform calls act on the program in use, so this comes before them.
    program.Use();
    glUniformMatrix4fv(at.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniform3fv(at.cameraPosition, 1, glm::value_ptr(view.eye));
    glUniform3fv(at.fogColor, 1, glm::value_ptr(Rgb(view.env.fogColor)));
    glUniform1f(at.fogDensity, std::max(view.env.fogDensity, 0.0f));
}

void SpritePass::End() {
    // The depth mask also governs depth clears, so leaving it off would stop the next clear of the
    // depth buffer from working.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void SpritePass::DrawSkidMarks(const FrameView& view, RenderSystem::FrameStats& stats) {
    // Lists each enabled set by address and version; a set that is added, removed or changed makes
    // this differ from the record of the last upload.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> present;
    EnabledList<SkidMarks>::ForEach([&](const SkidMarks& set) {
        present.emplace_back(reinterpret_cast<std::uintptr_t>(&set), set.Version());
    });
    if (present != marksUploaded) {
        scratch.clear();
        EnabledList<SkidMarks>::ForEach([&](const SkidMarks& set) {
            const auto& segments = set.Segments();
            const std::size_t n = segments.size();
            // Overwriting starts only when the ring is full, so until then the marks keep their
            // full opacity.
            const bool full = n >= set.Capacity();
            // The oldest 15 percent fade, and at least one segment's span, which also keeps the
            // divisor above zero. With 100 segments the span is 15: rank 0 is invisible, rank 3
            // has a fifth of its opacity and rank 15 all of it.
            const float fadeSpan = std::max(1.0f, static_cast<float>(n) * 0.15f);
            for (std::size_t i = 0; i < n; ++i) {
                // Rank counts from the oldest segment. With n = 100 and Oldest() = 40, index 40
                // gets rank 0 and index 39 gets rank 99; adding n first keeps the unsigned
                // subtraction from wrapping.
                const SkidMarks::Segment& s = segments[i];
                // In a full ring the oldest marks fade before they are overwritten.
                const std::size_t rank = (i + n - set.Oldest()) % n;
                const float fade = full ? std::min(1.0f, static_cast<float>(rank) / fadeSpan) : 1.0f;
                const Vec3 rgb = Rgb(set.color);
                const Vec4 start(rgb, s.startOpacity * set.color.a * fade);
                const Vec4 end(rgb, s.endOpacity * set.color.a * fade);
                PushQuad(scratch, Vertex{s.a0, Vec2(0.0f), start}, Vertex{s.a1, Vec2(0.0f), start},
                         Vertex{s.b1, Vec2(0.0f), end}, Vertex{s.b0, Vec2(0.0f), end});
            }
        });
        marks.Upload(scratch.data(), scratch.size() * sizeof(Vertex), static_cast<GLsizei>(scratch.size()));
        // Recorded after the upload, and also when there are no segments, so an empty result is
        // not rebuilt each frame.
        marksUploaded = std::move(present);
    }
    if (marks.count == 0) return;
    Begin(view);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative offsets bring the marks nearer in depth only; their position on screen does not
    // change.
    glPolygonOffset(-1.0f, -2.0f);
    glBindVertexArray(marks.vao);
    glDrawArrays(GL_TRIANGLES, 0, marks.count);
    glDisable(GL_POLYGON_OFFSET_FILL);
    End();
    ++stats.drawCalls;
    // A quad is two triangles, so six vertices make one segment.
    stats.skidSegments = marks.count / 6;
}

void SpritePass::DrawSmoke(const FrameView& view, const SceneLights& lights, RenderSystem::FrameStats& stats) {
    struct Puff {
        Vec3 position;
        float size;
        Vec4 color;
        float depth;
    };
    std::vector<Puff> puffs;
    const Vec3 ambient = Rgb(view.env.ambient) * view.env.ambientIntensity;
    // The cap of 1.2 keeps a strong sun from blowing the smoke out.
    const Vec3 light = glm::min(ambient + lights.sunColor * 0.45f, Vec3(1.2f));
    EnabledList<SmokeParticles>::ForEach([&](const SmokeParticles& set) {
        for (const SmokeParticles::Particle& p : set.Particles()) {
            const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
            // Size runs linearly from p.size at birth to grow times that at the end: with grow =
            // 3, a puff halfway through its life is twice its first size.
            const float size = p.size * (1.0f + (std::max(set.grow, 0.0f) - 1.0f) * t);
            // The quad's corners lie about 0.71 of size from the centre, so a sphere of radius
            // size encloses it and no visible puff is dropped.
            if (!SphereVisible(view.frustum, p.position, size)) continue;
            // Fades in over the first tenth of life and out along a curve: at t = 0.05 the factors
            // are 0.5 and about 0.93, at t = 0.5 they are 1 and about 0.35.
            const float alpha = p.opacity * set.color.a * std::min(1.0f, t * 10.0f) * std::pow(1.0f - t, 1.5f);
            if (alpha <= 0.002f) continue;
            // Depth is the distance along the view direction, not the straight distance to the
            // eye, which suits quads that lie parallel to the screen.
            puffs.push_back({p.position, size, Vec4(Rgb(set.color) * light, alpha),
                             glm::dot(p.position - view.eye, view.eyeForward)});
        }
    });
    if (puffs.empty()) return;
    // Blending depends on order and no depth is written, so the farthest puff must come first.
    // Sorting across all sets lets separate smoke sources overlap correctly.
    std::sort(puffs.begin(), puffs.end(), [](const Puff& a, const Puff& b) { return a.depth > b.depth; });
    const Vec3 right = view.eyeRotation * kRight;
    const Vec3 up = view.eyeRotation * kUp;
    scratch.clear();
    for (const Puff& puff : puffs) {
        const Vec3 r = right * (puff.size * 0.5f);
        const Vec3 u = up * (puff.size * 0.5f);
        PushQuad(scratch, Vertex{puff.position - r - u, {-1, -1}, puff.color}, Vertex{puff.position + r - u, {1, -1}, puff.color},
                 Vertex{puff.position + r + u, {1, 1}, puff.color}, Vertex{puff.position - r + u, {-1, 1}, puff.color});
    }
    Begin(view);
    smoke.Upload(scratch.data(), scratch.size() * sizeof(Vertex), static_cast<GLsizei>(scratch.size()));
    glBindVertexArray(smoke.vao);
    glDrawArrays(GL_TRIANGLES, 0, smoke.count);
    End();
    ++stats.drawCalls;
    stats.smokeParticles = static_cast<int>(puffs.size());
}

void SpritePass::DrawRain(const FrameView& view, const SceneLights& lights, RenderSystem::FrameStats& stats) {
    scratch.clear();
    const float now = static_cast<float>(Time::Seconds());
    const Vec3 ambient = Rgb(view.env.ambient) * view.env.ambientIntensity;
    // The added 0.08 keeps rain faintly visible in the dark.
    const Vec3 light = glm::min(ambient + lights.sunColor * 0.3f + Vec3(0.08f), Vec3(1.0f));
    const Vec3 right = view.eyeRotation * kRight;
    const Vec3 up = view.eyeRotation * kUp;
    int drawn = 0;
    EnabledList<RainStreaks>::ForEach([&](const RainStreaks& rain) {
        const float share = std::clamp(rain.intensity, 0.0f, 1.0f);
        const float box = 2.0f * std::max(rain.radius, 1.0f);
        const Vec3 fall = glm::normalize(Vec3(rain.wind, -1.0f, 0.0f));
        const Vec4 streakColor(Rgb(rain.color) * light, rain.color.a);
        // Intensity sets how many indices are used: 400 streaks at 0.5 draw 0 to 199. Raising it
        // adds streaks without moving those already falling.
        const int streaks = static_cast<int>(static_cast<float>(std::max(rain.streaks, 0)) * share);
        for (int i = 0; i < streaks; ++i) {
            const auto index = static_cast<std::uint32_t>(i);
            // A lattice of the box's size anchored to the world: each streak wraps round the eye as it moves.
            const float drop = now * rain.fallSpeed;
            const Vec3 anchor{Hash01(index, 1) * box + fall.x * drop, Hash01(index, 2) * box - drop, Hash01(index, 3) * box};
            // Wrapping keeps a streak still in the world while the eye moves. With box = 20 and
            // anchor.x = 3, an eye at 18 gives cell 0.25 and head 13; an eye at 19 gives 0.2 and
            // again 13.
            const Vec3 cell{Fract((anchor.x - view.eye.x) / box), Fract((anchor.y - view.eye.y) / box),
                            Fract((anchor.z - view.eye.z) / box)};
            const Vec3 head = view.eye + (cell - Vec3(0.5f)) * box;
            if (!SphereVisible(view.frustum, head, rain.length)) continue;
            const Vec3 tail = head - fall * rain.length;
            // Perpendicular to both the fall and the line of sight, so the thin quad turns its
            // width to the eye.
            Vec3 across = glm::cross(fall, head - view.eye);
            const float size = glm::length(across);
            // A streak seen exactly end on has no such direction, and dividing by its length would
            // blow up.
            if (size < 1e-4f) continue;
            across *= rain.width * 0.5f / size;
            PushQuad(scratch, Vertex{head - across, {-1, 0}, streakColor}, Vertex{head + across, {1, 0}, streakColor},
                     Vertex{tail + across, {1, 0}, streakColor}, Vertex{tail - across, {-1, 0}, streakColor});
            ++drawn;
        }
        // Drops on the lens: each slot lands a new drop every dropLife seconds, at a place of its own.
        const float life = std::max(rain.dropLife, 0.1f);
        const float distance = view.nearClip * 1.25f;
        // Half the height of the view at the drops' distance, so that x and y below span the
        // screen whatever the field of view; without a camera 60 degrees is assumed.
        const float halfHeight = distance * std::tan(glm::radians(view.camera ? view.camera->fieldOfView : 60.0f) * 0.5f);
        const int drops = static_cast<int>(static_cast<float>(std::max(rain.lensDrops, 0)) * share);
        for (int i = 0; i < drops; ++i) {
            const auto slot = static_cast<std::uint32_t>(i);
            // The hash staggers the slots so they do not all land together. With life = 2, now = 5
            // and a hash of 0.25, phase is 2.75: landing 2, at age 0.75.
            const float phase = now / life + Hash01(slot, 4);
            const auto landing = static_cast<std::uint32_t>(std::floor(phase));
            const float age = phase - std::floor(phase);
            // Landing is part of the hash input, so place and size hold for one drop's life and
            // change with the next.
            const float x = (Hash01(slot * 7919u + landing, 5) * 2.0f - 1.0f) * halfHeight * view.aspect;
            const float y = (Hash01(slot * 7919u + landing, 6) * 2.0f - 1.0f) * halfHeight;
            const float radius = rain.dropSize * halfHeight * (0.35f + 0.65f * Hash01(slot * 7919u + landing, 7));
            // The drop slides down by up to 0.6 of its radius as it ages, while its alpha falls to
            // zero, so the jump to a new place is not seen.
            const Vec3 centre = view.eye + view.eyeForward * distance + right * x + up * (y - age * radius * 0.6f);
            const Vec4 dropColor(glm::min(light * 1.3f + Vec3(0.1f), Vec3(1.0f)), 0.45f * (1.0f - age));
            const Vec3 r = right * radius;
            const Vec3 u = up * radius * 1.15f;
            PushQuad(scratch, Vertex{centre - r - u, {-1, -1}, dropColor}, Vertex{centre + r - u, {1, -1}, dropColor},
                     Vertex{centre + r + u, {1, 1}, dropColor}, Vertex{centre - r + u, {-1, 1}, dropColor});
        }
    });
    if (scratch.empty()) return;
    Begin(view);
    // Out here rain is the stream buffer again; inside the lambda the name means the component.
    rain.Upload(scratch.data(), scratch.size() * sizeof(Vertex), static_cast<GLsizei>(scratch.size()));
    glBindVertexArray(rain.vao);
    glDrawArrays(GL_TRIANGLES, 0, rain.count);
    End();
    ++stats.drawCalls;
    // Counts streaks only; the lens drops share the draw call but are not included.
    stats.rainStreaks = drawn;
}

}  // namespace engine
