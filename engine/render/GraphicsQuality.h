#pragma once
// Engine-wide graphics switches the options screen sets: the render quality level, the global shadow setting and
// the scale the scene is drawn at. They hold without a window, so headless runs and tests can set and read them.
// The level is never stored: the game picks it at each start from the machine (QualityGovernor), and the player
// may change it for the session.
//
// Levels, each with the budget of the post-processing passes a camera has switched on (PostChain.h):
//   0 "Low"    scene drawn at 0.75 of the window's size (the governor may go down to 0.5), 1024 shadow map over
//              60 m, 4 lamps lit per frame, 300 smoke puffs; occlusion and reflections skipped, motion blur 8 taps
//   1 "Medium" full size (down to 0.7), 2048 over 90 m, 8 lamps, 1000 puffs; occlusion 8, reflections 12,
//              motion blur 12
//   2 "High"   full size (down to 0.8), 4096 over 140 m, 16 lamps, 3000 puffs; occlusion 10, reflections 16,
//              motion blur 16

#include <string>

namespace engine {

struct QualityLevel {
    std::string name;
    int shadowMapSize = 2048;      ///< (texels) along each side
    float shadowDistance = 90.0f;  ///< (m) from the camera; the sun casts no shadow beyond
    int maxLights = 8;             ///< point and spot lights lit per frame, nearest to the camera first
    int maxSmokeParticles = 1000;
    float resolutionScale = 1.0f;  ///< scene target size over the window's, at most; the chain scales it up
    float lowestResolutionScale = 0.7f;  ///< the least the frame-time governor may draw it at
    int occlusionSamples = 8;      ///< ambient-occlusion samples per (half-resolution) pixel; 0: skipped
    int reflectionSteps = 12;      ///< ray-march steps of the screen-space reflections (fine: twice); 0: skipped
    int motionBlurSamples = 12;    ///< most taps along each pixel's motion (fewer for a short smear)
};

class GraphicsQuality {
public:
    static constexpr int kLevelCount = 3;
    /// The scene is never drawn smaller than this share of the window's size, whatever the level.
    static constexpr float kResolutionFloor = 0.5f;

    /// The current level, 0..kLevelCount-1; 1 at start.
    static int Level();
    /// The player's (or a test's) choice: clamped to the valid range, drawn at the level's full scale, and kept
    /// for the session (the start-up pick no longer changes it).
    static void SetLevel(int level);
    static const QualityLevel& Settings() { return Settings(Level()); }
    static const QualityLevel& Settings(int level);

    /// The machine's pick at start: becomes the level unless one was chosen already. -1 until it is made.
    static void PickLevel(int level);
    static int PickedLevel();
    /// Whether SetLevel chose the level in this session.
    static bool LevelChosen();

    /// The share of the window's size the scene is drawn at now: the level's own, unless the governor lowered it.
    static float ResolutionScale();
    /// Kept within the level's bounds (lowestResolutionScale..resolutionScale) and above kResolutionFloor.
    static void SetResolutionScale(float scale);
    /// Whether a governor is setting the resolution scale (the options show it as "auto").
    static bool AutoResolution();
    static void SetAutoResolution(bool on);

    /// The global shadow setting (on at start): off, nothing casts sun shadows whatever the lights say.
    static bool ShadowsEnabled();
    static void SetShadowsEnabled(bool enabled);
};

}  // namespace engine
