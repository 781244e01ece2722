#pragma once
// Engine-wide graphics switches the options screen sets: the render quality level and the global shadow
// setting. They hold without a window, so headless runs and tests can set and read them.
//
// Levels, each with the budget of the post-processing passes a camera has switched on (PostChain.h):
//   0 "Low"    scene drawn at 0.75 of the window's size, 1024 shadow map over 60 m, 4 lamps lit per frame,
//              300 smoke puffs; occlusion 6 samples, reflections 8 steps, motion blur 6 taps
//   1 "Medium" full size, 2048 over 90 m, 8 lamps, 1000 puffs; occlusion 8, reflections 12, motion blur 8
//   2 "High"   full size, 4096 over 140 m, 16 lamps, 3000 puffs; occlusion 10, reflections 16, motion blur 8

#include <string>

namespace engine {

struct QualityLevel {
    std::string name;
    int shadowMapSize = 2048;      ///< (texels) along each side
    float shadowDistance = 90.0f;  ///< (m) from the camera; the sun casts no shadow beyond
    int maxLights = 8;             ///< point and spot lights lit per frame, nearest to the camera first
    int maxSmokeParticles = 1000;
    float resolutionScale = 1.0f;  ///< scene target size over the window's, 0.5..1; the chain scales it up
    int occlusionSamples = 8;      ///< ambient-occlusion samples per (half-resolution) pixel
    int reflectionSteps = 12;      ///< ray-march steps of the screen-space reflections (fine: twice)
    int motionBlurSamples = 8;     ///< taps along each pixel's motion
};

class GraphicsQuality {
public:
    static constexpr int kLevelCount = 3;

    /// The current level, 0..kLevelCount-1; 1 at start.
    static int Level();
    /// Clamps to the valid range.
    static void SetLevel(int level);
    static const QualityLevel& Settings() { return Settings(Level()); }
    static const QualityLevel& Settings(int level);

    /// The global shadow setting (on at start): off, nothing casts sun shadows whatever the lights say.
    static bool ShadowsEnabled();
    static void SetShadowsEnabled(bool enabled);
};

}  // namespace engine
