#pragma once
// The eye the scene is drawn from: the object's position and rotation (looking along its +Z, +Y up, +X to the
// right of the screen), a vertical field of view and near and far clip planes. The far clip is the draw
// distance. With several enabled cameras the one with the highest `priority` draws.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// The post-processing passes a camera's frame goes through, each on its own switch; all off draws the plain
/// frame. What each costs and does is written at the top of PostChain.h.
struct CameraEffects {
    bool bloom = false;             ///< bright parts glow: threshold, blur chain, added back
    bool motionBlur = false;        ///< smears along the motion between frames: the camera's and each moving mesh's
    bool ambientOcclusion = false;  ///< darkens creases and contact corners (screen-space, half resolution)
    bool antiAliasing = false;      ///< FXAA on the final picture
    bool screenSpaceReflections = false;  ///< glossy and wet ground mirrors what is on screen
    bool highQualityReflections = false;  ///< finer reflection march: more steps, refined hits
    friend bool operator==(const CameraEffects&, const CameraEffects&) = default;
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  ///< (deg) vertical, 1..179
    float nearClip = 0.3f;      ///< (m) above 0
    float farClip = 1000.0f;    ///< (m) the draw distance; nothing further is drawn, fog should end before it
    int priority = 0;           ///< the enabled camera with the highest value draws; ties: the first enabled
    bool drawLensFlares = true;  ///< the lens-flare layer of this camera (an option the player can switch)
    CameraEffects effects;       ///< post-processing, all off by default

    /// The enabled camera that draws, or nullptr.
    static Camera* Main();

    /// World to camera space: camera space has +X right, +Y up, +Z along the view (a left-handed basis).
    Mat4 ViewMatrix() const;
    /// Camera space to clip space for a width/height aspect, depth -1 at nearClip to +1 at farClip.
    Mat4 ProjectionMatrix(float aspect) const;

    /// A world point in pixels from the bottom-left corner of a viewport of that size, z the distance along the
    /// view (m; negative behind the camera).
    Vec3 WorldToScreen(Vec3 world, Vec2 viewport) const;
    /// The ray from the eye through a pixel (bottom-left origin): its origin and unit direction.
    void ScreenPointToRay(Vec2 pixel, Vec2 viewport, Vec3& origin, Vec3& direction) const;

    /// The same matrices for any pose, used by the renderer and by tests without a scene.
    static Mat4 ViewMatrix(Vec3 position, Quat rotation);
    static Mat4 ProjectionMatrix(float fieldOfViewDegrees, float aspect, float nearClip, float farClip);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
