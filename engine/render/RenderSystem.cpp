#include "engine/render/RenderSystem.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/EnabledList.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/ShaderSources.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/SmokeParticles.h"
#include "engine/render/Window.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "render";

static_assert(sizeof(MeshVertex) == 28, "the vertex layout below expects packed 28-byte vertices");

Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

struct SpriteVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};

struct FlareVertex {
    Vec2 corner;
    Vec4 source;  // ndc x, y, distance along the view (m), occlusion margin (m)
    Vec4 sprite;  // ndc centre x, y, half size x, y
    Vec4 color;
    float shape;  // 0 glow, 1 ghost, 2 streak
};

struct Plane {
    Vec3 n;
    float d;
};
using Frustum = std::array<Plane, 6>;

Frustum FrustumOf(const Mat4& m) {
    // Rows of the view-projection give the clip planes (left, right, bottom, top, near, far).
    const Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const Vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const Vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const Vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    const std::array<Vec4, 6> raw = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    Frustum planes;
    for (std::size_t i = 0; i < 6; ++i) {
        const float length = glm::length(Vec3(raw[i]));
        planes[i] = {Vec3(raw[i]) / length, raw[i].w / length};
    }
    return planes;
}

bool SphereVisible(const Frustum& frustum, Vec3 center, float radius) {
    for (const Plane& plane : frustum)
        if (glm::dot(plane.n, center) + plane.d < -radius) return false;
    return true;
}

/// A vertex array with one growing buffer, refilled as needed (sprites, marks, flares).
struct StreamBuffer {
    GLuint vao = 0;
    GLuint vbo = 0;
    std::size_t capacity = 0;
    GLsizei count = 0;

    void Create(void (*layout)()) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        layout();
        glBindVertexArray(0);
    }
    void Upload(const void* data, std::size_t bytes, GLsizei vertices) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        if (bytes > capacity) {
            capacity = std::max(bytes, capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
        }
        if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
        count = vertices;
    }
    void Destroy() {
        if (vbo != 0) glDeleteBuffers(1, &vbo);
        if (vao != 0) glDeleteVertexArrays(1, &vao);
        vao = vbo = 0;
        capacity = 0;
    }
};

void SpriteLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(SpriteVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
}

void FlareLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(FlareVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FlareVertex, corner)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FlareVertex, source)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FlareVertex, sprite)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FlareVertex, color)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FlareVertex, shape)));
}

template <class Vertex>
void PushQuad(std::vector<Vertex>& out, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
    out.push_back(a);
    out.push_back(c);
    out.push_back(d);
}

struct DrawItem {
    const MeshRenderer* renderer;
    Mat4 model;
    Vec3 center;
    float radius;
    float viewDepth;
};

}  // namespace

struct RenderSystem::Gpu {
    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
        GLsizei indexCount = 0;
        std::uint64_t version = 0;
    };

    ShaderProgram lit;
    ShaderProgram shadow;
    ShaderProgram sky;
    ShaderProgram sprite;
    ShaderProgram flare;
    GLuint emptyVao = 0;

    std::unordered_map<std::uint64_t, GpuMesh> meshes;

    GLuint sceneFbo = 0;
    GLuint sceneColor = 0;
    GLuint sceneDepth = 0;
    int sceneWidth = 0;
    int sceneHeight = 0;

    GLuint shadowFbo = 0;
    GLuint shadowDepth = 0;
    int shadowSize = 0;
    GLuint noShadow = 0;  // 1x1 depth texture that compares as lit, bound while no shadow map is drawn

    StreamBuffer smoke;
    StreamBuffer marks;
    StreamBuffer flares;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> marksUploaded;  // (component address, version)
    std::vector<SpriteVertex> spriteScratch;
    std::vector<FlareVertex> flareScratch;
    std::vector<DrawItem> items;

    bool Build() {
        for (auto [program, source] : {std::pair{&lit, &ShaderSources::Lit()}, {&shadow, &ShaderSources::ShadowDepth()},
                                       {&sky, &ShaderSources::Sky()}, {&sprite, &ShaderSources::Sprite()},
                                       {&flare, &ShaderSources::Flare()}}) {
            if (!program->Build(source->name, source->vertex, source->fragment)) return false;
        }
        glGenVertexArrays(1, &emptyVao);
        // The shadow sampler always gets a depth texture set up for comparison, even with shadows off.
        glGenTextures(1, &noShadow);
        glBindTexture(GL_TEXTURE_2D, noShadow);
        const GLuint farthest = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &farthest);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        smoke.Create(&SpriteLayout);
        marks.Create(&SpriteLayout);
        flares.Create(&FlareLayout);
        return true;
    }

    void Release() {
        for (auto& [id, mesh] : meshes) Free(mesh);
        meshes.clear();
        ReleaseSceneTarget();
        ReleaseShadowTarget();
        smoke.Destroy();
        marks.Destroy();
        flares.Destroy();
        if (emptyVao != 0) glDeleteVertexArrays(1, &emptyVao);
        if (noShadow != 0) glDeleteTextures(1, &noShadow);
        emptyVao = noShadow = 0;
        lit.Release();
        shadow.Release();
        sky.Release();
        sprite.Release();
        flare.Release();
    }

    static void Free(GpuMesh& mesh) {
        if (mesh.ibo != 0) glDeleteBuffers(1, &mesh.ibo);
        if (mesh.vbo != 0) glDeleteBuffers(1, &mesh.vbo);
        if (mesh.vao != 0) glDeleteVertexArrays(1, &mesh.vao);
        mesh = {};
    }

    /// The uploaded copy of a mesh, uploaded again when the mesh changed.
    GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh) {
        GpuMesh& gpuMesh = meshes[mesh->Id()];
        if (gpuMesh.vao != 0 && gpuMesh.version == mesh->Version()) return gpuMesh;
        if (gpuMesh.vao == 0) {
            glGenVertexArrays(1, &gpuMesh.vao);
            glGenBuffers(1, &gpuMesh.vbo);
            glGenBuffers(1, &gpuMesh.ibo);
            glBindVertexArray(gpuMesh.vao);
            glBindBuffer(GL_ARRAY_BUFFER, gpuMesh.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpuMesh.ibo);
            const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
        } else {
            glBindVertexArray(gpuMesh.vao);
            glBindBuffer(GL_ARRAY_BUFFER, gpuMesh.vbo);
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Vertices().size() * sizeof(MeshVertex)),
                     mesh->Vertices().data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Indices().size() * sizeof(std::uint32_t)),
                     mesh->Indices().data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        gpuMesh.owner = mesh;
        gpuMesh.indexCount = static_cast<GLsizei>(mesh->Indices().size());
        gpuMesh.version = mesh->Version();
        return gpuMesh;
    }

    /// Frees the uploads of meshes nobody holds any more.
    void Sweep() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.owner.expired()) {
                Free(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool EnsureSceneTarget(int width, int height) {
        if (sceneFbo != 0 && width == sceneWidth && height == sceneHeight) return true;
        ReleaseSceneTarget();
        glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glGenRenderbuffers(1, &sceneColor);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
        // Depth as a texture, so lens flares can read what covers their source.
        glGenTextures(1, &sceneDepth);
        glBindTexture(GL_TEXTURE_2D, sceneDepth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, sceneDepth, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            Log::Error(kTag, "Scene framebuffer is incomplete");
            ReleaseSceneTarget();
            return false;
        }
        sceneWidth = width;
        sceneHeight = height;
        return true;
    }

    void ReleaseSceneTarget() {
        if (sceneFbo != 0) glDeleteFramebuffers(1, &sceneFbo);
        if (sceneColor != 0) glDeleteRenderbuffers(1, &sceneColor);
        if (sceneDepth != 0) glDeleteTextures(1, &sceneDepth);
        sceneFbo = sceneColor = sceneDepth = 0;
        sceneWidth = sceneHeight = 0;
    }

    bool EnsureShadowTarget(int size) {
        if (shadowFbo != 0 && size == shadowSize) return true;
        ReleaseShadowTarget();
        glGenTextures(1, &shadowDepth);
        glBindTexture(GL_TEXTURE_2D, shadowDepth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            Log::Error(kTag, "Shadow framebuffer is incomplete");
            ReleaseShadowTarget();
            return false;
        }
        shadowSize = size;
        return true;
    }

    void ReleaseShadowTarget() {
        if (shadowFbo != 0) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowDepth != 0) glDeleteTextures(1, &shadowDepth);
        shadowFbo = shadowDepth = 0;
        shadowSize = 0;
    }
};

RenderSystem::RenderSystem(Runtime& runtime, Window& targetWindow) : RuntimeSystem(runtime), window(targetWindow) {
    assert(runtime.FindSystem<RenderSystem>() == this && "one render system per runtime");
    if (!window.IsOpen()) {
        Log::Warning(kTag, "No window is open: nothing will be drawn");
        return;
    }
    gpu = std::make_unique<Gpu>();
    if (!gpu->Build()) {
        Log::Error(kTag, "Renderer shaders failed to build: nothing will be drawn");
        gpu->Release();
        gpu.reset();
    }
}

RenderSystem::~RenderSystem() {
    // Without the window's context the GL names are already gone with it.
    if (gpu && window.IsOpen()) gpu->Release();
}

RenderSystem* RenderSystem::Current() {
    return Runtime::HasCurrent() ? Runtime::Current().FindSystem<RenderSystem>() : nullptr;
}

bool RenderSystem::Ready() const { return gpu != nullptr && window.IsOpen(); }

void RenderSystem::RequestScreenshot(std::string path, std::int64_t frame) {
    screenshotPath = std::move(path);
    screenshotFrame = std::max(frame, framesDrawn + 1);
}

void RenderSystem::Render() {
    if (!Ready()) return;
    ++framesDrawn;
    const Vec2 size = window.DrawableSize();
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    window.AcknowledgeResize();
    stats = {};
    if (width > 0 && height > 0) DrawFrame(width, height);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(width, 0), std::max(height, 0));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glUseProgram(0);
    glBindVertexArray(0);
    OnDrawOverlay.Raise();

    if (!screenshotPath.empty() && framesDrawn >= screenshotFrame) TakeScreenshot();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR && !reportedGlError) {
        char text[64];
        std::snprintf(text, sizeof text, "OpenGL error 0x%04X in frame %lld", error, static_cast<long long>(framesDrawn));
        Log::Error(kTag, text);
        reportedGlError = true;
    }
    if (presentFrames) window.SwapBuffers();
    if (framesDrawn % 120 == 0) gpu->Sweep();
}

void RenderSystem::TakeScreenshot() {
    const std::string path = screenshotPath;
    screenshotPath.clear();
    const bool written = window.SavePng(path);
    if (written) Log::Info(kTag, "Screenshot written to " + path);
    OnScreenshotWritten.Raise(path, written);
}

void RenderSystem::DrawFrame(int width, int height) {
    Gpu& g = *gpu;
    Camera* camera = Camera::Main();
    if (camera == nullptr || !g.EnsureSceneTarget(width, height)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const Environment env = RenderSettings::Current();
    const QualityLevel& quality = GraphicsQuality::Settings();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const Vec3 eye = camera->Object().Position();
    const Quat eyeRotation = camera->Object().Rotation();
    const Vec3 eyeForward = eyeRotation * kForward;
    const Mat4 view = Camera::ViewMatrix(eye, eyeRotation);
    const Mat4 projection = camera->ProjectionMatrix(aspect);
    const Mat4 viewProjection = projection * view;
    const Frustum frustum = FrustumOf(viewProjection);
    const float nearClip = std::max(camera->nearClip, 1e-4f);
    const float farClip = std::max(camera->farClip, nearClip * 1.001f);

    // The sun: the brightest enabled directional light.
    const Light* sun = nullptr;
    EnabledList<Light>::ForEach([&](const Light& light) {
        if (light.type == LightType::Directional && light.intensity > 0.0f && (!sun || light.intensity > sun->intensity))
            sun = &light;
    });
    const Vec3 sunDirection = sun ? glm::normalize(sun->Object().Rotation() * kForward) : Vec3(0.0f, -1.0f, 0.0f);
    const Vec3 sunColor = sun ? Rgb(sun->color) * sun->intensity : Vec3(0.0f);

    // Point and spot lights in view, nearest to the eye first.
    struct LocalLight {
        const Light* light;
        float distance;
    };
    std::vector<LocalLight> locals;
    EnabledList<Light>::ForEach([&](const Light& light) {
        if (light.type == LightType::Directional || !(light.intensity > 0.0f) || !(light.range > 0.0f)) return;
        const Vec3 at = light.Object().Position();
        if (!SphereVisible(frustum, at, light.range)) return;
        locals.push_back({&light, glm::length(at - eye)});
    });
    std::sort(locals.begin(), locals.end(), [](const LocalLight& a, const LocalLight& b) { return a.distance < b.distance; });
    locals.resize(std::min<std::size_t>(locals.size(), static_cast<std::size_t>(
                                                            std::clamp(quality.maxLights, 0, ShaderSources::kMaxLights))));
    stats.lights = static_cast<int>(locals.size());

    // Everything that draws this frame, with its world bounds.
    g.items.clear();
    EnabledList<MeshRenderer>::ForEach([&](const MeshRenderer& renderer) {
        if (!renderer.mesh || renderer.mesh->Empty()) return;
        const Mat4 model = renderer.Object().LocalToWorld();
        const MeshBounds& bounds = renderer.mesh->Bounds();
        const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
        const Vec3 center = Vec3(model * Vec4(bounds.Center(), 1.0f));
        g.items.push_back({&renderer, model, center, glm::length(bounds.HalfSize()) * scale,
                           glm::dot(center - eye, eyeForward)});
    });

    // --- Sun shadows --------------------------------------------------------------------------------
    const bool shadowsOn = sun != nullptr && sun->shadows && env.shadows && GraphicsQuality::ShadowsEnabled() &&
                           g.EnsureShadowTarget(quality.shadowMapSize);
    Mat4 shadowMatrix(1.0f);
    const float shadowDistance = std::min(quality.shadowDistance, farClip);
    if (shadowsOn) {
        // A sphere round the near part of the view, fixed in size so the shadow map does not swim as the
        // camera turns; its centre moves in whole texels for the same reason.
        const float tanHalf = std::tan(glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f)) * 0.5f);
        Vec3 corners[8];
        int k = 0;
        for (const float d : {nearClip, shadowDistance})
            for (const float sx : {-1.0f, 1.0f})
                for (const float sy : {-1.0f, 1.0f})
                    corners[k++] = eye + eyeRotation * Vec3(sx * d * tanHalf * aspect, sy * d * tanHalf, d);
        Vec3 center(0.0f);
        for (const Vec3& c : corners) center += c * 0.125f;
        float radius = 0.0f;
        for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - center));
        radius = std::ceil(radius);
        const Quat lightRotation = sun->Object().Rotation();
        const Mat4 lightAxes = Camera::ViewMatrix(Vec3(0.0f), lightRotation);
        Vec3 inLight = Vec3(lightAxes * Vec4(center, 1.0f));
        const float texel = 2.0f * radius / static_cast<float>(g.shadowSize);
        inLight.x = std::floor(inLight.x / texel) * texel;
        inLight.y = std::floor(inLight.y / texel) * texel;
        center = Vec3(glm::inverse(lightAxes) * Vec4(inLight, 1.0f));
        constexpr float kCastersBehind = 150.0f;  // m towards the sun, for tall scenery outside the view
        const float depth = 2.0f * radius + kCastersBehind;
        const Mat4 lightView = Camera::ViewMatrix(center - sunDirection * (radius + kCastersBehind), lightRotation);
        const Mat4 lightProjection = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, depth);
        const Mat4 lightViewProjection = lightProjection * lightView;
        Mat4 toTexture(0.5f);
        toTexture[3] = Vec4(0.5f, 0.5f, 0.5f, 1.0f);
        shadowMatrix = toTexture * lightViewProjection;

        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        glViewport(0, 0, g.shadowSize, g.shadowSize);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);  // thin and open props cast from both sides
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        g.shadow.Use();
        const GLint mvp = g.shadow.Uniform("uLightModelViewProjection");
        for (const DrawItem& item : g.items) {
            if (!item.renderer->castShadows || item.renderer->material.baseColor.a < 1.0f) continue;
            const Vec3 p = Vec3(lightView * Vec4(item.center, 1.0f));
            if (std::abs(p.x) > radius + item.radius || std::abs(p.y) > radius + item.radius ||
                p.z + item.radius < 0.0f || p.z - item.radius > depth)
                continue;
            Gpu::GpuMesh& mesh = g.Upload(item.renderer->mesh);
            const Mat4 m = lightViewProjection * item.model;
            glUniformMatrix4fv(mvp, 1, GL_FALSE, glm::value_ptr(m));
            glBindVertexArray(mesh.vao);
            glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.shadowCasters;
            ++stats.drawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // --- Sky ----------------------------------------------------------------------------------------
    glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    {
        Mat4 rotationOnly = view;
        rotationOnly[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
        const Mat4 inverse = glm::inverse(projection * rotationOnly);
        g.sky.Use();
        glUniformMatrix4fv(g.sky.Uniform("uInverseViewRotationProjection"), 1, GL_FALSE, glm::value_ptr(inverse));
        glUniform3fv(g.sky.Uniform("uSkyTop"), 1, glm::value_ptr(Rgb(env.skyTop)));
        glUniform3fv(g.sky.Uniform("uSkyHorizon"), 1, glm::value_ptr(Rgb(env.skyHorizon)));
        glUniform3fv(g.sky.Uniform("uSkyGround"), 1, glm::value_ptr(Rgb(env.skyGround)));
        glUniform3fv(g.sky.Uniform("uSunToward"), 1, glm::value_ptr(-sunDirection));
        glUniform3fv(g.sky.Uniform("uSunColor"), 1, glm::value_ptr(sunColor));
        glBindVertexArray(g.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
    }

    // --- Meshes -------------------------------------------------------------------------------------
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Faces whose cross(b - a, c - a) points at the viewer land clockwise on screen in the engine's
    // left-handed axes.
    glFrontFace(GL_CW);
    ShaderProgram& lit = g.lit;
    lit.Use();
    const Vec3 ambient = Rgb(env.ambient) * env.ambientIntensity;
    glUniformMatrix4fv(lit.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniformMatrix4fv(lit.Uniform("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    glUniform3fv(lit.Uniform("uCameraPosition"), 1, glm::value_ptr(eye));
    glUniform3fv(lit.Uniform("uSunDirection"), 1, glm::value_ptr(sunDirection));
    glUniform3fv(lit.Uniform("uSunColor"), 1, glm::value_ptr(sunColor));
    // The sky's own light from above, less of it bounced up from the ground.
    glUniform3fv(lit.Uniform("uAmbientSky"), 1, glm::value_ptr(ambient));
    glUniform3fv(lit.Uniform("uAmbientGround"), 1, glm::value_ptr(ambient * 0.45f));
    glUniform1i(lit.Uniform("uShadowsOn"), shadowsOn ? 1 : 0);
    glUniform1i(lit.Uniform("uShadowMap"), 1);
    glUniform1f(lit.Uniform("uShadowFadeStart"), shadowDistance * 0.8f);
    glUniform1f(lit.Uniform("uShadowFadeEnd"), shadowDistance);
    glUniform3fv(lit.Uniform("uFogColor"), 1, glm::value_ptr(Rgb(env.fogColor)));
    glUniform1f(lit.Uniform("uFogDensity"), std::max(env.fogDensity, 0.0f));
    {
        std::array<Vec4, ShaderSources::kMaxLights> positions{};
        std::array<Vec4, ShaderSources::kMaxLights> colors{};
        std::array<Vec4, ShaderSources::kMaxLights> directions{};
        for (std::size_t i = 0; i < locals.size(); ++i) {
            const Light& light = *locals[i].light;
            const bool spot = light.type == LightType::Spot;
            positions[i] = Vec4(light.Object().Position(), light.range);
            colors[i] = Vec4(Rgb(light.color) * light.intensity, spot ? 2.0f : 1.0f);
            const float cosOuter = std::cos(glm::radians(std::clamp(light.spotAngle, 1.0f, 179.0f)) * 0.5f);
            directions[i] = Vec4(glm::normalize(light.Object().Rotation() * kForward), cosOuter);
        }
        const auto count = static_cast<GLsizei>(ShaderSources::kMaxLights);
        glUniform1i(lit.Uniform("uLightCount"), static_cast<GLint>(locals.size()));
        glUniform4fv(lit.Uniform("uLightPosition"), count, glm::value_ptr(positions[0]));
        glUniform4fv(lit.Uniform("uLightColor"), count, glm::value_ptr(colors[0]));
        glUniform4fv(lit.Uniform("uLightDirection"), count, glm::value_ptr(directions[0]));
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowsOn ? g.shadowDepth : g.noShadow);
    glActiveTexture(GL_TEXTURE0);

    const GLint uModel = lit.Uniform("uModel");
    const GLint uNormalMatrix = lit.Uniform("uNormalMatrix");
    const GLint uBaseColor = lit.Uniform("uBaseColor");
    const GLint uEmission = lit.Uniform("uEmission");
    const GLint uSpecular = lit.Uniform("uSpecular");
    const GLint uShininess = lit.Uniform("uShininess");
    const GLint uUnlit = lit.Uniform("uUnlit");
    const GLint uReceive = lit.Uniform("uReceiveShadows");
    const auto drawItem = [&](const DrawItem& item) {
        const Material& material = item.renderer->material;
        Gpu::GpuMesh& mesh = g.Upload(item.renderer->mesh);
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
        glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(item.model));
        glUniformMatrix3fv(uNormalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glUniform4f(uBaseColor, material.baseColor.r, material.baseColor.g, material.baseColor.b,
                    std::clamp(material.baseColor.a, 0.0f, 1.0f));
        glUniform4f(uEmission, material.emission.r, material.emission.g, material.emission.b, material.emission.a);
        glUniform1f(uSpecular, std::clamp(material.specular, 0.0f, 1.0f));
        glUniform1f(uShininess, std::clamp(material.shininess, 2.0f, 256.0f));
        glUniform1i(uUnlit, material.unlit ? 1 : 0);
        glUniform1i(uReceive, item.renderer->receiveShadows ? 1 : 0);
        glBindVertexArray(mesh.vao);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += mesh.indexCount / 3;
    };
    std::vector<const DrawItem*> transparent;
    for (const DrawItem& item : g.items) {
        if (!SphereVisible(frustum, item.center, item.radius)) {
            ++stats.culled;
            continue;
        }
        if (item.renderer->material.baseColor.a < 1.0f)
            transparent.push_back(&item);
        else
            drawItem(item);
    }

    // --- Skid marks, lying on the road ----------------------------------------------------------------
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    g.sprite.Use();
    glUniformMatrix4fv(g.sprite.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(g.sprite.Uniform("uCameraPosition"), 1, glm::value_ptr(eye));
    glUniform3fv(g.sprite.Uniform("uFogColor"), 1, glm::value_ptr(Rgb(env.fogColor)));
    glUniform1f(g.sprite.Uniform("uFogDensity"), std::max(env.fogDensity, 0.0f));
    {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> present;
        EnabledList<SkidMarks>::ForEach([&](const SkidMarks& marks) {
            present.emplace_back(reinterpret_cast<std::uintptr_t>(&marks), marks.Version());
        });
        if (present != g.marksUploaded) {
            std::vector<SpriteVertex>& out = g.spriteScratch;
            out.clear();
            EnabledList<SkidMarks>::ForEach([&](const SkidMarks& marks) {
                const auto& segments = marks.Segments();
                const std::size_t n = segments.size();
                const bool full = n >= marks.Capacity();
                const float fadeSpan = std::max(1.0f, static_cast<float>(n) * 0.15f);
                for (std::size_t i = 0; i < n; ++i) {
                    const SkidMarks::Segment& s = segments[i];
                    // In a full ring the oldest marks fade before they are overwritten.
                    const std::size_t rank = (i + n - marks.Oldest()) % n;
                    const float fade = full ? std::min(1.0f, static_cast<float>(rank) / fadeSpan) : 1.0f;
                    const Vec3 rgb = Rgb(marks.color);
                    const Vec4 start(rgb, s.startOpacity * marks.color.a * fade);
                    const Vec4 end(rgb, s.endOpacity * marks.color.a * fade);
                    PushQuad(out, SpriteVertex{s.a0, Vec2(0.0f), start}, SpriteVertex{s.a1, Vec2(0.0f), start},
                             SpriteVertex{s.b1, Vec2(0.0f), end}, SpriteVertex{s.b0, Vec2(0.0f), end});
                }
            });
            g.marks.Upload(out.data(), out.size() * sizeof(SpriteVertex), static_cast<GLsizei>(out.size()));
            g.marksUploaded = std::move(present);
        }
        if (g.marks.count > 0) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.0f, -2.0f);
            glBindVertexArray(g.marks.vao);
            glDrawArrays(GL_TRIANGLES, 0, g.marks.count);
            glDisable(GL_POLYGON_OFFSET_FILL);
            ++stats.drawCalls;
            stats.skidSegments = g.marks.count / 6;
        }
    }

    // --- See-through meshes, far to near ------------------------------------------------------------
    if (!transparent.empty()) {
        std::sort(transparent.begin(), transparent.end(),
                  [](const DrawItem* a, const DrawItem* b) { return a->viewDepth > b->viewDepth; });
        lit.Use();
        glEnable(GL_CULL_FACE);
        for (const DrawItem* item : transparent) drawItem(*item);
        glDisable(GL_CULL_FACE);
    }

    // --- Smoke, far to near ---------------------------------------------------------------------------
    {
        struct Puff {
            Vec3 position;
            float size;
            Vec4 color;
            float depth;
        };
        std::vector<Puff> puffs;
        const Vec3 light = glm::min(ambient + sunColor * 0.45f, Vec3(1.2f));
        EnabledList<SmokeParticles>::ForEach([&](const SmokeParticles& smoke) {
            for (const SmokeParticles::Particle& p : smoke.Particles()) {
                const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
                const float size = p.size * (1.0f + (std::max(smoke.grow, 0.0f) - 1.0f) * t);
                if (!SphereVisible(frustum, p.position, size)) continue;
                const float alpha = p.opacity * smoke.color.a * std::min(1.0f, t * 10.0f) * std::pow(1.0f - t, 1.5f);
                if (alpha <= 0.002f) continue;
                puffs.push_back({p.position, size, Vec4(Rgb(smoke.color) * light, alpha),
                                 glm::dot(p.position - eye, eyeForward)});
            }
        });
        if (!puffs.empty()) {
            std::sort(puffs.begin(), puffs.end(), [](const Puff& a, const Puff& b) { return a.depth > b.depth; });
            const Vec3 right = eyeRotation * kRight;
            const Vec3 up = eyeRotation * kUp;
            std::vector<SpriteVertex>& out = g.spriteScratch;
            out.clear();
            for (const Puff& puff : puffs) {
                const Vec3 r = right * (puff.size * 0.5f);
                const Vec3 u = up * (puff.size * 0.5f);
                PushQuad(out, SpriteVertex{puff.position - r - u, {-1, -1}, puff.color},
                         SpriteVertex{puff.position + r - u, {1, -1}, puff.color},
                         SpriteVertex{puff.position + r + u, {1, 1}, puff.color},
                         SpriteVertex{puff.position - r + u, {-1, 1}, puff.color});
            }
            g.sprite.Use();
            g.smoke.Upload(out.data(), out.size() * sizeof(SpriteVertex), static_cast<GLsizei>(out.size()));
            glBindVertexArray(g.smoke.vao);
            glDrawArrays(GL_TRIANGLES, 0, g.smoke.count);
            ++stats.drawCalls;
            stats.smokeParticles = static_cast<int>(puffs.size());
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    // --- Into the window, then the flares over it -----------------------------------------------------
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);

    if (!camera->drawLensFlares) return;
    std::vector<FlareVertex>& out = g.flareScratch;
    out.clear();
    EnabledList<LensFlare>::ForEach([&](const LensFlare& flare) {
        const float brightness = std::max(flare.brightness, 0.0f);
        const float strength = brightness * std::max(flare.color.a, 0.0f);
        if (!(strength > 0.001f)) return;
        Vec3 source;
        float distance;
        if (flare.directional) {
            source = eye - glm::normalize(flare.Object().Rotation() * kForward) * (farClip * 0.5f);
            distance = std::numeric_limits<float>::max();  // only open sky lets it through
        } else {
            source = flare.Object().Position();
            distance = glm::dot(source - eye, eyeForward);
            if (distance <= nearClip || distance >= farClip) return;
        }
        const Vec4 clip = viewProjection * Vec4(source, 1.0f);
        if (clip.w <= 1e-6f) return;
        const Vec2 ndc = Vec2(clip) / clip.w;
        if (std::abs(ndc.x) > 1.2f || std::abs(ndc.y) > 1.2f) return;
        float fogKeep = 1.0f;
        if (!flare.directional && env.fogDensity > 0.0f) {
            const float fd = env.fogDensity * glm::length(source - eye);
            fogKeep = std::exp(-fd * fd);
        }
        const Vec3 rgb = Rgb(flare.color) * (strength * fogKeep);
        const float radius = std::max(flare.size, 0.0f) * 2.0f * std::sqrt(std::min(brightness, 1.5f));
        const Vec4 sourceData(ndc, distance, std::max(flare.occlusionMargin, 0.0f));
        const auto sprite = [&](Vec2 at, Vec2 half, Vec3 color, float shape) {
            const Vec4 data(at, half);
            const Vec4 c(color, 1.0f);
            PushQuad(out, FlareVertex{{-1, -1}, sourceData, data, c, shape}, FlareVertex{{1, -1}, sourceData, data, c, shape},
                     FlareVertex{{1, 1}, sourceData, data, c, shape}, FlareVertex{{-1, 1}, sourceData, data, c, shape});
        };
        sprite(ndc, Vec2(radius / aspect, radius), rgb, 0.0f);
        sprite(ndc, Vec2(radius * 3.0f / aspect, radius * 0.3f), rgb * 0.5f, 2.0f);
        // Ghosts on the line from the source through the screen centre.
        constexpr std::array<std::array<float, 3>, 4> kGhosts = {{{-0.35f, 0.35f, 0.25f}, {-0.7f, 0.2f, 0.35f},
                                                                 {-1.1f, 0.5f, 0.15f}, {0.4f, 0.15f, 0.3f}}};
        for (const auto& ghost : kGhosts) {
            const Vec3 tint = rgb * Vec3(0.8f + 0.2f * ghost[0], 0.9f, 1.0f - 0.2f * ghost[0]) * ghost[2];
            sprite(ndc * ghost[0], Vec2(radius * ghost[1] / aspect, radius * ghost[1]), tint, 1.0f);
        }
        ++stats.flares;
    });
    if (out.empty()) return;
    g.flare.Use();
    glUniform1i(g.flare.Uniform("uDepth"), 0);
    glUniform1f(g.flare.Uniform("uNear"), nearClip);
    glUniform1f(g.flare.Uniform("uFar"), farClip);
    glUniform2f(g.flare.Uniform("uTexel"), 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.sceneDepth);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    g.flares.Upload(out.data(), out.size() * sizeof(FlareVertex), static_cast<GLsizei>(out.size()));
    glBindVertexArray(g.flares.vao);
    glDrawArrays(GL_TRIANGLES, 0, g.flares.count);
    ++stats.drawCalls;
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace engine
