#pragma once
// The renderer's GLSL, without a version line (ShaderProgram puts the desktop or the ES header in front):
// lit meshes, shadow depth, sky, soft sprites (smoke, skid marks), lens flares and the post-processing chain.

#include <string_view>
#include <vector>

namespace engine {

struct ShaderSource {
    std::string_view name;
    std::string_view vertex;
    std::string_view fragment;
};

class ShaderSources {
public:
    /// Most point and spot lights one draw takes.
    static constexpr int kMaxLights = 16;

    static const ShaderSource& Lit();
    /// Lit, also writing each pixel's motion on screen since the last frame to output 1 (motion blur on).
    static const ShaderSource& LitWithVelocity();
    static const ShaderSource& ShadowDepth();
    static const ShaderSource& Sky();
    static const ShaderSource& Sprite();
    static const ShaderSource& Flare();
    // The post-processing chain: each draws a triangle over its target and reads textures.
    static const ShaderSource& Composite();    ///< HDR scene (mixed with its reflection, × occlusion, + bloom) to the screen's gamma
    static const ShaderSource& BrightPass();   ///< 4-tap downsample above a threshold (0: a plain downsample)
    static const ShaderSource& Blur();         ///< to half the size, blurred by a tent of 9 bilinear taps
    static const ShaderSource& Occlusion();    ///< screen-space ambient occlusion from depth alone
    static const ShaderSource& Reflections();  ///< what upward-facing surfaces mirror, at half resolution
    static const ShaderSource& Fxaa();         ///< fast approximate anti-aliasing on the final picture
    static std::vector<const ShaderSource*> All();
};

}  // namespace engine
