#pragma once
// Private to the renderer: what every pass of one frame shares. The view the frame is drawn from, the lights
// that reach it and the mesh renderers in it are gathered once, before the first pass, and only read after.

#include <array>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;

inline Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

struct Plane {
    Vec3 n;
    float d;
};
/// Left, right, bottom, top, near and far clip planes, normals pointing inwards.
using Frustum = std::array<Plane, 6>;

Frustum FrustumOf(const Mat4& viewProjection);
bool SphereVisible(const Frustum& frustum, Vec3 center, float radius);

/// The eye, its matrices and the scene's environment, for a framebuffer of width x height pixels.
struct FrameView {
    const Camera* camera = nullptr;
    Environment env;
    QualityLevel quality;
    int width = 0;
    int height = 0;
    float aspect = 1.0f;
    Vec3 eye{0.0f};  ///< (m) the camera's drawn position (SceneObject::DrawnPosition)
    Quat eyeRotation = IdentityRotation();
    Vec3 eyeForward = kForward;
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Mat4 viewProjection{1.0f};
    Mat4 previousViewProjection{1.0f};  ///< last frame's (MotionHistory), or this frame's when there is none
    Frustum frustum{};
    float nearClip = 0.3f;  ///< (m) the camera's, kept above 0
    float farClip = 1000.0f;  ///< (m) the camera's, kept beyond nearClip
    float frameSeconds = 1.0f / 60.0f;  ///< (s) real time since the frame before (Time::UnscaledDelta)

    static FrameView Of(const Camera& camera, int width, int height);
};

/// The sun (the brightest enabled directional light) and the point and spot lights lit this frame.
struct SceneLights {
    const Light* sun = nullptr;
    Vec3 sunDirection{0.0f, -1.0f, 0.0f};  ///< the way sunlight travels
    Vec3 sunColor{0.0f};                   ///< colour times intensity; black without a sun
    std::vector<const Light*> locals;      ///< in view, nearest to the eye first, at most the quality's count

    static SceneLights Gather(const FrameView& view);
};

/// A mesh renderer that draws this frame, with its world matrix and bounds.
struct DrawItem {
    const MeshRenderer* renderer;
    Mat4 model;
    Vec3 center;      ///< (m) world centre of the mesh's bounds
    float radius;     ///< (m) of a sphere round those bounds
    float viewDepth;  ///< (m) of the centre along the view
    bool opaque;      ///< base colour alpha 1: drawn with depth writes, casts shadows
    Mat4 previousModel{1.0f};  ///< the model matrix it was drawn with last frame (MotionHistory); `model` if none
    /// Every enabled mesh renderer with a mesh, in the order they were enabled.
    static void Gather(const FrameView& view, std::vector<DrawItem>& out);
};

template <class Vertex>
void PushQuad(std::vector<Vertex>& out, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
    out.push_back(a);
    out.push_back(c);
    out.push_back(d);
}

}  // namespace engine
