#pragma once
// The renderer's GLSL, without a version line (ShaderProgram puts the desktop or the ES header in front):
// lit meshes, shadow depth, sky, soft sprites (smoke, skid marks) and lens flares.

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
    static const ShaderSource& ShadowDepth();
    static const ShaderSource& Sky();
    static const ShaderSource& Sprite();
    static const ShaderSource& Flare();
    static std::vector<const ShaderSource*> All();
};

}  // namespace engine
