/*
 * Draws small scenes through the real render system and judges them by the pixels read back; the
 * first tests build shaders alone. A typical test sets up objects with the fixture's helpers,
 * calls Step to draw and fetch a frame, changes one thing and steps again to compare the two.
 * WorldToScreen tells where to look: its y counts from the bottom while a frame's rows count from
 * the top, hence the repeated kHeight - 1 - y. Counters from LastFrame must be read before the
 * next Step replaces them.
 */
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/LensFlare.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/ShaderSources.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/SmokeParticles.h"
#include "tests/engine/render/PngReader.h"
#include "tests/engine/render/RenderTestScene.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Color;
using engine::Vec3;
using render_test::Frame;
using render_test::Pixel;
using render_test::RenderTestScene;

constexpr Color kRed{0.9f, 0.05f, 0.05f, 1.0f};
constexpr Color kGreen{0.05f, 0.8f, 0.05f, 1.0f};

// Only neighbouring channels are compared, so red and blue may differ by up to 22: (100, 111, 122)
// still counts as grey.
bool IsGrey(Pixel p) { return std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12; }
// Sum of the channel differences, from 0 for equal pixels to 765 between black and white.
int Distance(Pixel a, Pixel b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
// The bytes a linear colour should have on screen: clamped to 0..1, raised to 1/2.2 and scaled to
// 255, with alpha ignored. A linear 0.5 becomes about 0.73, which is 186.
Pixel Encoded(Color c) {
    const auto e = [](float v) { return static_cast<int>(std::lround(std::pow(std::clamp(v, 0.0f, 1.0f), 1.0f / 2.2f) * 255.0f)); };
    return {e(c.r), e(c.g), e(c.b)};
}

using RenderShaders = RenderTestScene;

TEST_F(RenderShaders, EveryShaderBuildsAsDesktopAndAsEs) {
    // Shader compilers differ between drivers, so the output names the one these results belong
    // to.
    std::printf("GL_RENDERER: %s\nGL_VERSION: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    for (const engine::ShaderSource* source : engine::ShaderSources::All()) {
        SCOPED_TRACE(std::string(source->name));
        engine::ShaderProgram desktop;
        // EXPECT rather than ASSERT, so one failing shader does not hide the results of those
        // after it.
        EXPECT_TRUE(desktop.Build(source->name, source->vertex, source->fragment, engine::ShaderDialect::Desktop330));
    }
    // Mesa's desktop contexts also accept GLSL ES 3.00 (ARB_ES3_compatibility), which checks that the shaders
    // keep to what phones have.
    if (!epoxy_has_gl_extension("GL_ARB_ES3_compatibility")) GTEST_SKIP() << "no ES 3 shaders on this driver";
    for (const engine::ShaderSource* source : engine::ShaderSources::All()) {
        SCOPED_TRACE(std::string(source->name));
        engine::ShaderProgram es;
        EXPECT_TRUE(es.Build(source->name, source->vertex, source->fragment, engine::ShaderDialect::Es300));
    }
    // Reached only when the ES half ran, since GTEST_SKIP returns from the test.
    EXPECT_TRUE(engine::Log::Messages(engine::LogLevel::Error).empty());
}

TEST_F(RenderShaders, BrokenShaderIsLoggedWithItsName) {
    engine::ShaderProgram broken;
    // The vertex stage is valid and the fragment stage uses an undeclared name, so the log has to
    // blame the fragment stage.
    EXPECT_FALSE(broken.Build("broken", "void main() { gl_Position = vec4(0.0); }", "out vec4 c; void main() { c = nope; }"));
    EXPECT_FALSE(broken.Valid());
    bool named = false;
    // rfind with position 0 is a "starts with" test, which leaves room for the driver's own text
    // after the message.
    for (const std::string& line : engine::Log::Messages(engine::LogLevel::Error))
        named = named || line.rfind("Shader broken (fragment) does not compile", 0) == 0;
    EXPECT_TRUE(named);
}

TEST_F(RenderShaders, EveryPassFindsEachUniformItLooksUp) {
    // The fixture built a render system: every pass looked up its program's locations once, by name. A name
    // that does not match the GLSL (a typo on either side) would be logged here and never set.
    EXPECT_TRUE(engine::Log::Messages(engine::LogLevel::Warning).empty());

    engine::ShaderProgram program;
    // Both uniforms feed an output on purpose: a GLSL linker may drop an unused uniform, and it
    // would then have no location even with its name spelled correctly.
    ASSERT_TRUE(program.Build("tint", "uniform vec4 uOffset; void main() { gl_Position = uOffset; }",
                              "uniform vec4 uTint; out vec4 c; void main() { c = uTint; }"));
    EXPECT_GE(program.Locate("uTint"), 0);
    EXPECT_GE(program.Locate("uOffset"), 0);
    // Has to come before the misspelled lookup below, which adds a warning itself.
    EXPECT_TRUE(engine::Log::Messages(engine::LogLevel::Warning).empty());
    // OpenGL silently ignores values set at location -1, so the warning is the only sign of a
    // wrong name.
    EXPECT_EQ(program.Locate("uTnit"), -1);
    EXPECT_TRUE(engine::Log::Contains("Shader tint has no uniform uTnit"));
}

// The pointers are filled in by BuildStreet and stay null in tests that set up their own scene.
// Several of those tests declare locals with the same names, which hide the members.
class RenderedScene : public RenderTestScene {
protected:
    /// Sky, a grey road running ahead, a red box in the middle and a green one to the right.
    void BuildStreet() {
        // The two sky colours differ clearly in blue minus red, 0.8 at the top against 0.1 at the
        // horizon, which is what the gradient check relies on.
        engine::RenderSettings& settings = AddSettings();
        settings.environment.skyTop = {0.1f, 0.3f, 0.9f, 1.0f};
        settings.environment.skyHorizon = {0.7f, 0.75f, 0.8f, 1.0f};
        settings.environment.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
        sun = &AddSun({45.0f, -90.0f, 0.0f});  // from the right, shadows fall to the left
        AddRoad();
        redBox = &AddBox({0.0f, 1.0f, 6.0f}, Vec3(1.0f), kRed);
        greenBox = &AddBox({4.0f, 1.0f, 8.0f}, Vec3(1.0f), kGreen);
        // The centre of the view lands on the red box: looking 10 degrees down from 3 m up, the
        // line of sight has dropped about 2.6 m after the 15 m to the near face at z = 5, and
        // meets it some 0.36 m above the road. Tests that sample the middle pixel depend on this,
        // so moving the camera or the box breaks them.
        camera = &AddCamera({0.0f, 3.0f, -10.0f}, {10.0f, 0.0f, 0.0f});
    }
    engine::Light* sun = nullptr;
    engine::MeshRenderer* redBox = nullptr;
    engine::MeshRenderer* greenBox = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(RenderedScene, SkyRoadAndBoxLandWhereTheCameraSeesThem) {
    BuildStreet();
    const Frame frame = Step();
    Save(frame, "street");
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    const Pixel top = frame.Around(kWidth / 2, 2);
    EXPECT_GT(top.b, top.r + 40) << "sky at the top: " << top;
    // The gradient: bluer high up than just above the horizon.
    const Pixel lowSky = frame.Around(kWidth / 2, 40);
    // Compares blue minus red rather than blue alone, because the pale horizon is bright in all
    // channels.
    EXPECT_GT(top.b - top.r, lowSky.b - lowSky.r) << top << " vs " << lowSky;

    const Pixel road = frame.Around(kWidth / 2, kHeight - 4);
    EXPECT_TRUE(IsGrey(road)) << "road at the bottom: " << road;
    EXPECT_GT(road.r, 60);
    EXPECT_LT(road.r, 250);

    const Pixel box = frame.Around(kWidth / 2, kHeight / 2);
    EXPECT_GT(box.r, 120) << "red box in the middle: " << box;
    EXPECT_LT(box.g, 50);
    EXPECT_LT(box.b, 50);

    // +X is on the right of the screen: the green box is right of the middle, nothing green on the left.
    int greenRight = 0;
    int greenLeft = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = frame.At(x, y);
            // The margin of 60 over both other channels keeps sky and road out of the count. The
            // middle column itself counts as left.
            if (p.g > p.r + 60 && p.g > p.b + 60) (x > kWidth / 2 ? greenRight : greenLeft)++;
        }
    EXPECT_GT(greenRight, 100);
    EXPECT_EQ(greenLeft, 0);
    EXPECT_GT(render->LastFrame().drawCalls, 3);
    EXPECT_TRUE(engine::Log::Messages(engine::LogLevel::Error).empty());
}

TEST_F(RenderedScene, ShadowsDarkenTheRoadBesideTheBoxAndSwitchOffAtRunTime) {
    BuildStreet();
    greenBox->SetEnabled(false);  // one shadow only: the red box's
    // A lower sun than BuildStreet's gives a longer shadow: at 35 degrees the 2 m high box throws
    // it about 2.9 m, at 45 degrees only 2 m.
    sun->Object().SetRotation(engine::RotationFromEulerDegrees({35.0f, -90.0f, 0.0f}));
    const Frame lit = Step();
    EXPECT_GT(render->LastFrame().shadowCasters, 0);

    engine::GraphicsQuality::SetShadowsEnabled(false);
    const Frame globalOff = Step();
    EXPECT_EQ(render->LastFrame().shadowCasters, 0);

    // The global switch goes back on first, so that the next frame can lose its shadows only
    // through the light's own switch.
    engine::GraphicsQuality::SetShadowsEnabled(true);
    sun->shadows = false;
    const Frame lightOff = Step();
    EXPECT_EQ(globalOff.rgba, lightOff.rgba) << "either switch gives the same unshadowed frame";

    int darker = 0;
    int darkerLeft = 0;
    int brighter = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Positive where the shadow takes light away. Over 30 in the sum of three channels
            // means about ten levels each, while the -6 below allows for rounding.
            const int difference = globalOff.At(x, y).Sum() - lit.At(x, y).Sum();
            if (difference > 30) {
                ++darker;
                if (x < kWidth / 2) ++darkerLeft;
            }
            if (difference < -6) ++brighter;
        }
    EXPECT_GT(darker, 80) << "the box's shadow on the road";
    // A quarter may fall elsewhere, since the box stands in the middle of the picture and shading
    // on it can change on both sides.
    EXPECT_GT(darkerLeft, darker * 3 / 4) << "the sun shines from the right";
    EXPECT_EQ(brighter, 0) << "shadows only darken";

    sun->shadows = true;
    const Frame again = Step();
    // Byte for byte the first frame again, so switching shadows off and on leaves nothing behind.
    EXPECT_EQ(again.rgba, lit.rgba);
    Save(lit, "shadows-on");
    Save(globalOff, "shadows-off");
}

TEST_F(RenderedScene, FogPullsDistantGeometryTowardsItsColour) {
    // Rows: a light fog lightens the far box, a dark one darkens it; the near box hardly changes either way.
    struct Case {
        const char* name;
        Color fog;
    };
    // The boxes' grey, 0.35, lies between the two fog colours, so the far box has to move in
    // opposite directions in the two cases.
    for (const Case c : {Case{"white", {1.0f, 1.0f, 1.0f, 1.0f}}, Case{"black", {0.0f, 0.0f, 0.0f, 1.0f}}}) {
        SCOPED_TRACE(c.name);
        engine::RenderSettings& settings = AddSettings();
        settings.environment.ambient = {0.6f, 0.6f, 0.6f, 1.0f};
        settings.environment.fogColor = c.fog;
        AddSun({50.0f, 20.0f, 0.0f});
        engine::MeshRenderer& far = AddBox({30.0f, 0.0f, 200.0f}, Vec3(25.0f), {0.35f, 0.35f, 0.35f, 1.0f});
        engine::MeshRenderer& near = AddBox({-2.0f, 0.0f, 8.0f}, Vec3(1.5f), {0.35f, 0.35f, 0.35f, 1.0f});
        AddCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        const Frame clear = Step();
        engine::Camera* camera = engine::Camera::Main();
        ASSERT_NE(camera, nullptr);
        // Aims at the middle of the face towards the camera: the box reaches 25 m each way from
        // its centre at z = 200, so that face is at z = 175. The near box's is at z = 6.5.
        const Vec3 farScreen = camera->WorldToScreen(far.Object().Position() + Vec3(0, 0, -25), {kWidth, kHeight});
        const Vec3 nearScreen = camera->WorldToScreen(near.Object().Position() + Vec3(0, 0, -1.5f), {kWidth, kHeight});
        const auto pixelAt = [&](const Frame& f, Vec3 s) {
            return f.Around(static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
        };

        // Density times distance is 1.75 for the far face but only 0.065 for the near one, so the
        // same fog nearly swallows one and barely touches the other. The camera stays put, so the
        // screen points found above hold for this frame too.
        settings.environment.fogDensity = 0.01f;
        const Frame foggy = Step();
        const Pixel fogPixel = Encoded(c.fog);
        // The fog must close at least three quarters of the gap between the clear pixel and the
        // fog colour.
        EXPECT_LT(Distance(pixelAt(foggy, farScreen), fogPixel), Distance(pixelAt(clear, farScreen), fogPixel) / 4)
            << pixelAt(clear, farScreen) << " -> " << pixelAt(foggy, farScreen);
        EXPECT_LT(Distance(pixelAt(foggy, nearScreen), pixelAt(clear, nearScreen)), 15)
            << pixelAt(clear, nearScreen) << " -> " << pixelAt(foggy, nearScreen);

        // Empties the scene so the next case does not find this one's settings, sun and camera.
        // Going from the last root to the first keeps the remaining indices valid as roots
        // disappear, and the references taken above are dead afterwards.
        for (std::size_t i = runtime->ActiveScene().RootCount(); i-- > 0;)
            runtime->DestroyNow(runtime->ActiveScene().Root(i));
    }
}

TEST_F(RenderedScene, PaintTintsOnlyThePaintedParts) {
    AddSettings().environment.ambient = {0.8f, 0.8f, 0.8f, 1.0f};
    engine::MeshBuilder painted;
    // Paint applies to the boxes added after it. Both boxes have white vertices, so they differ
    // only in the paint value: 1 takes the material's base colour, 0 keeps the white.
    painted.Paint(1.0f).AddBox({-1.2f, 0.0f, 0.0f}, Vec3(1.0f), {1, 1, 1, 1});
    painted.Paint(0.0f).AddBox({1.2f, 0.0f, 0.0f}, Vec3(1.0f), {1, 1, 1, 1});
    engine::SceneObject& object = Create("Car");
    object.SetPosition({0.0f, 0.0f, 6.0f});
    engine::MeshRenderer& renderer = object.AddComponent<engine::MeshRenderer>(painted.Build());
    renderer.material.baseColor = {0.9f, 0.05f, 0.05f, 1.0f};
    AddCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});

    Frame frame = Step();
    const int leftX = kWidth / 2 - 40;
    const int rightX = kWidth / 2 + 40;
    Pixel paintedPart = frame.Around(leftX, kHeight / 2);
    Pixel plainPart = frame.Around(rightX, kHeight / 2);
    EXPECT_GT(paintedPart.r, paintedPart.g + 80) << paintedPart;
    EXPECT_TRUE(IsGrey(plainPart)) << plainPart;

    // The shop repaints by setting the base colour; the next frame shows it.
    renderer.material.baseColor = {0.05f, 0.1f, 0.9f, 1.0f};
    frame = Step();
    paintedPart = frame.Around(leftX, kHeight / 2);
    EXPECT_GT(paintedPart.b, paintedPart.r + 80) << paintedPart;
    // Exact equality: a new base colour must not change the unpainted part at all.
    EXPECT_EQ(frame.Around(rightX, kHeight / 2), plainPart);
}

TEST_F(RenderedScene, SpotLightLightsTheRoadAtNight) {
    engine::RenderSettings& settings = AddSettings();
    // Nearly black sky and ambient, and no sun, so light on the road can come only from the lamp.
    settings.environment.skyTop = settings.environment.skyHorizon = settings.environment.skyGround = {0.01f, 0.01f, 0.02f, 1.0f};
    settings.environment.ambient = {0.02f, 0.02f, 0.03f, 1.0f};
    AddRoad();
    engine::SceneObject& lamp = Create("Headlight");
    lamp.SetPosition({0.0f, 1.0f, 0.0f});
    // Tilted 15 degrees down from 1 m up, the beam's axis meets the road about 3.7 m ahead of the
    // lamp. The camera, 2 m up at z = -4 with the same tilt, looks at z = 3.5, so the middle of
    // the frame is in the beam.
    lamp.SetRotation(engine::RotationFromEulerDegrees({15.0f, 0.0f, 0.0f}));
    engine::Light& light = lamp.AddComponent<engine::Light>();
    light.type = engine::LightType::Spot;
    light.range = 30.0f;
    light.spotAngle = 50.0f;
    light.intensity = 3.0f;
    AddCamera({0.0f, 2.0f, -4.0f}, {15.0f, 0.0f, 0.0f});

    const Frame on = Step();
    EXPECT_EQ(render->LastFrame().lights, 1);
    light.SetEnabled(false);
    const Frame off = Step();
    EXPECT_EQ(render->LastFrame().lights, 0);
    Save(on, "spot-on");
    Save(off, "spot-off");
    // The camera looks at the middle of the pool of light.
    const Pixel litRoad = on.Around(kWidth / 2, kHeight / 2);
    const Pixel darkRoad = off.Around(kWidth / 2, kHeight / 2);
    EXPECT_GT(litRoad.Sum(), darkRoad.Sum() + 150) << darkRoad << " -> " << litRoad;
    // Outside the cone the road stays dark.
    EXPECT_LT(std::abs(on.Around(4, kHeight - 4).Sum() - off.Around(4, kHeight - 4).Sum()), 30);
}

TEST_F(RenderedScene, LensFlareGlaresUntilSceneryCoversItsSource) {
    engine::RenderSettings& settings = AddSettings();
    settings.environment.skyTop = settings.environment.skyHorizon = {0.02f, 0.02f, 0.04f, 1.0f};
    engine::SceneObject& lamp = Create("Lamp");
    // Straight ahead of the camera, so the glare is centred on the middle of the frame.
    lamp.SetPosition({0.0f, 0.0f, 30.0f});
    engine::LensFlare& flare = lamp.AddComponent<engine::LensFlare>();
    flare.color = {1.0f, 0.9f, 0.7f, 1.0f};
    engine::Camera& camera = AddCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});

    const Frame glare = Step();
    EXPECT_EQ(render->LastFrame().flares, 1);
    // Zero brightness gives the reference frame: the same scene with no glare to see.
    flare.brightness = 0.0f;
    const Frame dark = Step();
    const Pixel centreGlare = glare.Around(kWidth / 2, kHeight / 2);
    const Pixel centreDark = dark.Around(kWidth / 2, kHeight / 2);
    EXPECT_GT(centreGlare.Sum(), centreDark.Sum() + 300) << centreDark << " -> " << centreGlare;

    // The lamp's own housing right at the source does not hide it (occlusion margin) ...
    flare.brightness = 1.0f;
    // Its front face is at z = 29.9, a mere 0.1 m before the lamp, so a strict depth test at the
    // source would count the lamp as covered.
    engine::MeshRenderer& housing = AddBox({0.0f, 0.0f, 30.2f}, Vec3(0.3f), {0.2f, 0.2f, 0.2f, 1.0f});
    const Frame withHousing = Step();
    // Sampled 20 pixels to the side to measure the glare's spread rather than the surface of the
    // housing.
    EXPECT_GT(withHousing.Around(kWidth / 2 + 20, kHeight / 2).Sum(), dark.Around(kWidth / 2 + 20, kHeight / 2).Sum() + 60);
    // Out of the way, so that the wall alone decides the next result.
    housing.SetEnabled(false);

    // ... but a wall between the camera and the lamp does.
    engine::MeshRenderer& wall = AddBox({0.0f, 0.0f, 15.0f}, {3.0f, 3.0f, 0.2f}, {0.2f, 0.2f, 0.2f, 1.0f});
    const Frame covered = Step();
    wall.SetEnabled(false);
    const Frame wallGone = Step();
    const int x = kWidth / 2 + 60;  // beside the wall, where only the glare's spread would show
    EXPECT_LT(covered.Around(x, kHeight / 2).Sum(), dark.Around(x, kHeight / 2).Sum() + 10);
    EXPECT_GT(wallGone.Around(x, kHeight / 2).Sum(), dark.Around(x, kHeight / 2).Sum() + 30);

    // The camera's flare layer switched off (the options screen) hides every flare.
    camera.drawLensFlares = false;
    const Frame layerOff = Step();
    EXPECT_EQ(render->LastFrame().flares, 0);
    // The flare is at full brightness again and the wall is gone, so the match with the dark
    // reference is the layer switch's doing.
    EXPECT_EQ(layerOff.Around(kWidth / 2, kHeight / 2), centreDark);
}

TEST_F(RenderedScene, SunFlareShowsOnlyAgainstOpenSky) {
    engine::RenderSettings& settings = AddSettings();
    settings.environment.skyTop = settings.environment.skyHorizon = {0.05f, 0.05f, 0.08f, 1.0f};
    // Sunlight travelling towards the camera, so the sun stands 10 degrees above the middle of the view.
    engine::Light& sun = AddSun({10.0f, 180.0f, 0.0f}, 0.2f);
    engine::LensFlare& flare = sun.Object().AddComponent<engine::LensFlare>();
    flare.directional = true;
    engine::Camera& camera = AddCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    // 0.1745 radians is 10 degrees, the sun's height. The factor of 100 is arbitrary: the camera
    // sits at the origin, so each point along this ray lands on the same pixel.
    const Vec3 sunOnScreen = camera.WorldToScreen(Vec3(0.0f, std::sin(0.1745f), std::cos(0.1745f)) * 100.0f,
                                                  {kWidth, kHeight});
    // 25 pixels beside the sun, to catch the glare around it.
    const int x = static_cast<int>(sunOnScreen.x) + 25;
    const int y = kHeight - 1 - static_cast<int>(sunOnScreen.y);

    const Frame open = Step();
    flare.brightness = 0.0f;
    const Frame none = Step();
    EXPECT_GT(open.Around(x, y).Sum(), none.Around(x, y).Sum() + 100) << none.Around(x, y) << " -> " << open.Around(x, y);

    // A building far off but in front of the sun hides it: only open sky lets the sun's flare through.
    flare.brightness = 1.0f;
    // Tall enough to cover the sun: at the front face, 399 m away, the ray towards the sun is
    // about 70 m up, and the box reaches 200 m.
    AddBox({0.0f, 0.0f, 400.0f}, {200.0f, 200.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f});
    const Frame blocked = Step();
    // A hidden flare still counts here, so this counter does not tell whether a flare can be seen;
    // only the pixels do.
    EXPECT_EQ(render->LastFrame().flares, 1);
    EXPECT_LT(blocked.Around(x, y).Sum(), none.Around(x, y).Sum() + 10);
}

TEST_F(RenderedScene, SmokeAndSkidMarksShowOnTheRoad) {
    AddSettings().environment.ambient = {0.6f, 0.6f, 0.6f, 1.0f};
    AddRoad({0.5f, 0.5f, 0.5f, 1.0f});
    engine::SceneObject& effects = Create("Tyre Effects");
    engine::SmokeParticles& smoke = effects.AddComponent<engine::SmokeParticles>();
    engine::SkidMarks& marks = effects.AddComponent<engine::SkidMarks>();
    marks.width = 0.5f;
    AddCamera({0.0f, 3.0f, -6.0f}, {20.0f, 0.0f, 0.0f});
    const Frame before = Step();
    ASSERT_EQ(engine::SkidMarks::Find(), &marks);

    // A mark down the left of the road.
    for (float z = 0.0f; z <= 10.0f; z += 0.5f) marks.Extend(0, {-1.5f, 0.0f, z}, 1.0f);
    // The loop laid 21 points half a metre apart, enough for 20 segments; the check below asks for
    // more than 10 and does not pin the exact number.
    const Frame marked = Step();
    EXPECT_GT(render->LastFrame().skidSegments, 10);
    engine::Camera* camera = engine::Camera::Main();
    const Vec3 on = camera->WorldToScreen({-1.5f, 0.0f, 4.0f}, {kWidth, kHeight});
    const int markX = static_cast<int>(on.x);
    const int markY = kHeight - 1 - static_cast<int>(on.y);
    EXPECT_LT(marked.Around(markX, markY, 1).Sum(), before.Around(markX, markY, 1).Sum() - 100);
    const Vec3 off = camera->WorldToScreen({1.5f, 0.0f, 4.0f}, {kWidth, kHeight});
    // The mirrored spot on the right must be untouched to the byte, which also lets the smoke
    // check below use the first frame as its background.
    EXPECT_EQ(marked.At(static_cast<int>(off.x), kHeight - 1 - static_cast<int>(off.y)),
              before.At(static_cast<int>(off.x), kHeight - 1 - static_cast<int>(off.y)));

    // Smoke on the right, where the road was plain.
    for (int i = 0; i < 10; ++i) {
        // One puff per frame, so the cloud holds puffs of different ages when it is sampled.
        smoke.Emit({1.5f, 0.3f, 4.0f}, 1.0f);
        Step();
    }
    const Frame smoky = Step();
    EXPECT_GT(render->LastFrame().smokeParticles, 5);
    // Looks half a metre above the point of emission.
    const Vec3 puff = camera->WorldToScreen({1.5f, 0.8f, 4.0f}, {kWidth, kHeight});
    const Pixel plain = before.Around(static_cast<int>(puff.x), kHeight - 1 - static_cast<int>(puff.y));
    const Pixel clouded = smoky.Around(static_cast<int>(puff.x), kHeight - 1 - static_cast<int>(puff.y));
    // Distance rather than brightness, since smoke may lighten or darken what is behind it.
    EXPECT_GT(Distance(plain, clouded), 20) << plain << " -> " << clouded;
}

TEST_F(RenderedScene, AnObjectMovedByTheFixedStepIsDrawnPartWayBetweenItsStepPoses) {
    AddSettings().environment.ambient = {0.8f, 0.8f, 0.8f, 1.0f};
    engine::MeshRenderer& box = AddBox({-3.0f, 0.0f, 10.0f}, Vec3(0.6f), kRed);
    engine::Camera& eye = AddCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    Step();
    // Whether the box is drawn at a world position: its red has to stand out clearly from green in
    // the pixels there.
    const auto redAt = [&](const Frame& frame, Vec3 world) {
        const Vec3 s = eye.WorldToScreen(world, {kWidth, kHeight});
        const Pixel p = frame.Around(static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
        return p.r > p.g + 80;
    };

    // What the physics world does around a fixed step that carries a rigid body 6 m to the right.
    engine::SceneObject& object = box.Object();
    // The pair brackets the move, so the object knows both ends of the step, x = -3 and x = 3.
    // Half a step later it should be drawn at -3 + 0.5 * 6 = 0.
    object.BeginStepPose();
    object.SetPosition({3.0f, 0.0f, 10.0f});
    object.EndStepPose();
    // Calls the runtime directly to choose the time passed, so the frame has to be read from the
    // window by hand below.
    runtime->Step(1.0f / 120.0f);  // half a step on: no step is due yet
    Frame frame;
    ASSERT_TRUE(window.ReadPixels(frame.rgba, frame.width, frame.height));
    EXPECT_TRUE(redAt(frame, {0.0f, 0.0f, 10.0f})) << "halfway between the step's start and end";
    EXPECT_FALSE(redAt(frame, {-3.0f, 0.0f, 10.0f}));
    EXPECT_FALSE(redAt(frame, {3.0f, 0.0f, 10.0f})) << "not yet where the simulation has it";

    // Once the next step has passed with the object at rest, it is drawn where it is.
    object.BeginStepPose();
    object.EndStepPose();
    const Frame settled = Step();
    EXPECT_TRUE(redAt(settled, {3.0f, 0.0f, 10.0f}));
    EXPECT_FALSE(redAt(settled, {0.0f, 0.0f, 10.0f}));
}

TEST_F(RenderedScene, OverlayDrawsOverTheFinishedSceneEachFrame) {
    BuildStreet();
    int raised = 0;
    Pixel seenByOverlay;
    engine::Connection overlay = render->OnDrawOverlay.Connect([&] {
        ++raised;
        // The scene is already in the window's framebuffer when the UI draws.
        std::uint8_t rgba[4];
        // The callback runs in the middle of the frame, so this reads what the scene passes have
        // left at that moment. The pixel is the centre one, where BuildStreet puts the red box.
        glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        seenByOverlay = {rgba[0], rgba[1], rgba[2]};
        // glClear fills the whole target unless the scissor test limits it. Scissor coordinates
        // start at the bottom, so this square is the top left corner of the frame, where (3, 3) is
        // checked below. The test goes off again because it is global GL state and would clip
        // later drawing.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, kHeight - 10, 10, 10);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    });
    const Frame frame = Step();
    Step();
    EXPECT_EQ(raised, 2);
    EXPECT_GT(seenByOverlay.r, 120);
    EXPECT_LT(seenByOverlay.g, 50);
    EXPECT_EQ(frame.At(3, 3), (Pixel{255, 0, 255}));
}

TEST_F(RenderedScene, WithoutACameraTheFrameIsBlackAndTheOverlayStillDraws) {
    BuildStreet();
    // Draws a full street first, so a black frame afterwards means the old picture was cleared
    // rather than that nothing had been drawn yet.
    Step();
    int raised = 0;
    engine::Connection overlay = render->OnDrawOverlay.Connect([&] { ++raised; });
    camera->SetEnabled(false);
    const Frame frame = Step();
    EXPECT_EQ(frame.Around(kWidth / 2, kHeight / 2), (Pixel{0, 0, 0}));
    EXPECT_EQ(raised, 1);
}

TEST_F(RenderedScene, ScreenshotWritesTheRequestedFrameAsPng) {
    BuildStreet();
    testing_support::TempDir dir;
    const std::string path = (dir / "frame3.png").string();
    std::vector<std::pair<std::string, bool>> written;
    std::int64_t writtenAtFrame = 0;
    engine::Connection connection = render->OnScreenshotWritten.Connect([&](const std::string& p, bool ok) {
        written.emplace_back(p, ok);
        writtenAtFrame = render->FramesDrawn();
    });
    // The count starts at the next frame: steps one and two must leave no file, and step three
    // writes it. No frame was drawn before, so FramesDrawn also reads 3 in the callback.
    render->RequestScreenshot(path, 3);
    EXPECT_TRUE(render->ScreenshotPending());
    Step();
    Step();
    EXPECT_FALSE(std::filesystem::exists(path));
    const Frame third = Step();
    // One step more than needed, to show that the request is used up: the callback must still have
    // been called just once.
    Step();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(path, true));
    EXPECT_EQ(writtenAtFrame, 3);
    EXPECT_FALSE(render->ScreenshotPending());
    EXPECT_TRUE(engine::Log::Contains("Screenshot written to " + path));

    const render_test::PngImage image = render_test::ReadPng(path);
    ASSERT_EQ(image.error, "");
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    // Compares with the frame read back in the same step, so flipped rows or swapped channels in
    // the file would fail here.
    EXPECT_EQ(image.rgba, third.rgba);
}

TEST_F(RenderedScene, ScreenshotThatCannotBeWrittenIsReportedAsFailed) {
    BuildStreet();
    testing_support::TempDir dir;
    const std::string path = (dir / "no such folder" / "shot.png").string();
    bool reported = false;
    // Starts as true, so the false expected below can come only from the callback.
    bool ok = true;
    engine::Connection connection = render->OnScreenshotWritten.Connect([&](const std::string&, bool result) {
        reported = true;
        ok = result;
    });
    render->RequestScreenshot(path, 1);
    Step();
    EXPECT_TRUE(reported);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(engine::Log::Contains("Cannot write screenshot " + path));
    // The failure must not be followed by the success message as well.
    EXPECT_FALSE(engine::Log::Contains("Screenshot written to " + path));
}

}  // namespace
