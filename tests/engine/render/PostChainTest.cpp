// The post-processing chain on real frames: each effect changes the picture where it should, and switched off
// it leaves exactly the frame drawn without it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/engine/render/RenderTestScene.h"

namespace {

using engine::CameraEffects;
using engine::Color;
using engine::Vec3;
using render_test::Frame;
using render_test::Pixel;

constexpr Color kRed{0.8f, 0.05f, 0.05f, 1.0f};

float Luma(const Pixel& p) { return 0.299f * p.r + 0.587f * p.g + 0.114f * p.b; }

/// Pixels that differ between two frames by more than `tolerance` in any channel.
int Differing(const Frame& a, const Frame& b, int tolerance = 0) {
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Pixel p = a.At(x, y), q = b.At(x, y);
            if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance) ++count;
        }
    return count;
}

/// Neighbours along rows whose brightness jumps by more than `jump`: the steps of an aliased edge.
int HardSteps(const Frame& frame, float jump) {
    int steps = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 1; x < frame.width; ++x)
            if (std::abs(Luma(frame.At(x, y)) - Luma(frame.At(x - 1, y))) > jump) ++steps;
    return steps;
}

class PostChainTest : public render_test::RenderTestScene {
protected:
    /// A red box standing on a grey road in sunlight, seen from behind and above.
    void BuildStreet() {
        AddSettings();
        AddSun({50.0f, 30.0f, 0.0f});
        AddRoad();
        box = &AddBox({0.0f, 1.0f, 6.0f}, Vec3(1.0f), kRed);
        camera = &AddCamera({0.0f, 3.0f, -10.0f}, {10.0f, 0.0f, 0.0f});
    }
    Frame With(CameraEffects effects) {
        camera->effects = effects;
        return Step();
    }
    /// Where a world point lands in the frame, x from the left and y from the top.
    std::pair<int, int> OnScreen(Vec3 world) const {
        const Vec3 s = camera->WorldToScreen(world, {static_cast<float>(kWidth), static_cast<float>(kHeight)});
        return {static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y)};
    }

    /// Replaces the render system with one drawing into the 8-bit fallback scene target.
    void UseEightBitScene() {
        render.reset();
        render = std::make_unique<engine::RenderSystem>(*runtime, window, engine::RenderOptions{.forceEightBitScene = true});
        ASSERT_TRUE(render->Ready());
        render->SetPresent(false);
    }

    engine::MeshRenderer* box = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(PostChainTest, EachEffectChangesTheFrameAndOffLeavesExactlyTheFrameWithoutIt) {
    BuildStreet();
    // A lit lamp beside the box, bright enough to glow.
    AddBox({2.5f, 0.5f, 5.0f}, Vec3(0.3f), {1.0f, 1.0f, 1.0f, 1.0f}).material.emission = {1.0f, 0.9f, 0.7f, 3.0f};
    const Frame plain = With({});
    Save(plain, "post-plain");
    struct Case {
        const char* name;
        CameraEffects effects;
        bool changes;  // on a still camera
    } cases[] = {
        {"bloom", {.bloom = true}, true},
        {"ambient occlusion", {.ambientOcclusion = true}, true},
        {"anti-aliasing", {.antiAliasing = true}, true},
        {"reflections", {.screenSpaceReflections = true}, true},  // the test road's gloss: 0.25
        {"fine reflections", {.highQualityReflections = true}, true},
        {"motion blur", {.motionBlur = true}, false},  // nothing moved since the last frame: nothing to smear
    };
    for (const Case& c : cases) {
        const Frame on = With(c.effects);
        Save(on, std::string("post-") + c.name);
        if (c.changes)
            EXPECT_GT(Differing(plain, on, 2), 20) << c.name;
        else
            EXPECT_EQ(Differing(plain, on), 0) << c.name;
        EXPECT_EQ(Differing(plain, With({})), 0) << c.name << " switched off again";
    }
}

TEST_F(PostChainTest, BloomBrightensAroundTheSunAndALampButNotTheRoadBesideThem) {
    AddSettings();
    engine::Light& sun = AddSun({12.0f, 180.0f, 0.0f});  // low in the sky ahead of the camera
    AddRoad();
    const Vec3 lamp{-3.0f, 1.0f, 12.0f};
    AddBox(lamp, Vec3(0.25f), {1.0f, 1.0f, 1.0f, 1.0f}).material.emission = {1.0f, 0.85f, 0.6f, 3.0f};
    camera = &AddCamera({0.0f, 1.5f, 0.0f}, {-4.0f, 0.0f, 0.0f});
    const Frame plain = With({});
    const Frame glowing = With({.bloom = true});
    Save(glowing, "post-bloom-sun-lamp");

    const Vec3 towardSun = -sun.Object().Forward();
    const auto [sunX, sunY] = OnScreen(camera->Object().Position() + towardSun * 500.0f);
    ASSERT_TRUE(sunX > 10 && sunX < kWidth - 10 && sunY > 10 && sunY < kHeight - 10) << sunX << ", " << sunY;
    const auto [lampX, lampY] = OnScreen(lamp);
    // Beside each source, not on it: the glow spills over.
    for (auto [x, y, what] : {std::tuple{sunX + 22, sunY, "sun"}, {lampX, lampY - 9, "lamp"}}) {
        const Pixel before = plain.Around(x, y, 1);
        const Pixel after = glowing.Around(x, y, 1);
        EXPECT_GT(after.Sum(), before.Sum() + 15) << what << ": " << before << " -> " << after;
    }
    const Pixel road = plain.Around(kWidth - 20, kHeight - 6);
    EXPECT_LE(std::abs(glowing.Around(kWidth - 20, kHeight - 6).Sum() - road.Sum()), 6) << "dull road far from both";
}

TEST_F(PostChainTest, AmbientOcclusionDarkensTheCornerWhereTheBoxMeetsTheRoad) {
    BuildStreet();
    const Frame plain = With({});
    const Frame occluded = With({.ambientOcclusion = true});
    Save(occluded, "post-occlusion");
    const auto [x, y] = OnScreen({0.0f, 0.0f, 4.95f});  // the road at the foot of the box's near face
    const Pixel corner = plain.Around(x, y + 2, 1);
    const Pixel darker = occluded.Around(x, y + 2, 1);
    EXPECT_LT(darker.Sum(), corner.Sum() - 12) << corner << " -> " << darker;
    const auto [ox, oy] = OnScreen({-4.5f, 0.0f, -2.0f});  // open road, nothing near
    EXPECT_LE(std::abs(occluded.Around(ox, oy).Sum() - plain.Around(ox, oy).Sum()), 6);
}

TEST_F(PostChainTest, AntiAliasingSoftensTheStepsOfASlantedEdge) {
    AddSettings();
    AddSun({50.0f, 30.0f, 0.0f});
    engine::MeshRenderer& slab = AddBox({0.0f, 0.0f, 8.0f}, {2.0f, 2.0f, 0.2f}, {0.05f, 0.05f, 0.05f, 1.0f});
    slab.Object().SetRotation(engine::RotationFromEulerDegrees({0.0f, 0.0f, 27.0f}));  // edges slanted on screen
    camera = &AddCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    const Frame aliased = With({});
    const Frame smooth = With({.antiAliasing = true});
    Save(smooth, "post-fxaa");
    const int before = HardSteps(aliased, 60.0f);
    const int after = HardSteps(smooth, 60.0f);
    EXPECT_GT(before, 40) << "a dark slab against the sky has stepped edges";
    EXPECT_LT(after, before * 3 / 4) << before << " -> " << after;
}

TEST_F(PostChainTest, MotionBlurSmearsTheBoxAsTheCameraSweepsPast) {
    BuildStreet();
    const auto sweep = [&](CameraEffects effects) {
        camera->Object().SetPosition({0.0f, 3.0f, -10.0f});
        With(effects);
        camera->Object().SetPosition({1.2f, 3.0f, -10.0f});  // 1.2 m in a frame: 72 m/s sideways
        return With(effects);
    };
    const Frame sharp = sweep({});
    const Frame smeared = sweep({.motionBlur = true});
    Save(smeared, "post-motion-blur");
    // Along the row through the box's middle, pixels between the box's red and the road's grey.
    const int row = OnScreen({0.0f, 1.0f, 5.0f}).second;
    const auto blended = [&](const Frame& frame) {
        int count = 0;
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = frame.At(x, row);
            const int redness = p.r - (p.g + p.b) / 2;
            if (redness > 25 && redness < 110) ++count;
        }
        return count;
    };
    EXPECT_GT(blended(smeared), blended(sharp) + 4) << blended(sharp) << " -> " << blended(smeared);
}

TEST_F(PostChainTest, MotionBlurSmearsABoxDrivingAcrossAStillCameraAndLeavesTheStillStreetSharp) {
    BuildStreet();
    const auto drive = [&](CameraEffects effects) {
        box->Object().SetPosition({-1.2f, 1.0f, 6.0f});
        With(effects);
        box->Object().SetPosition({0.6f, 1.0f, 6.0f});  // 1.8 m in a frame to the right: 108 m/s across the view
        return With(effects);
    };
    const Frame sharp = drive({});
    const Frame smeared = drive({.motionBlur = true});
    Save(smeared, "post-motion-blur-object");
    // The box's outline on screen now, a pixel wider each way for the rasteriser's rounding.
    int left = kWidth, right = 0, top = kHeight, bottom = 0;
    for (float x : {-0.4f, 1.6f})
        for (float y : {0.0f, 2.0f})
            for (float z : {5.0f, 7.0f}) {
                const auto [sx, sy] = OnScreen({x, y, z});
                left = std::min(left, sx - 1), right = std::max(right, sx + 1);
                top = std::min(top, sy - 1), bottom = std::max(bottom, sy + 1);
            }
    int changedOnBox = 0, changedElsewhere = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = sharp.At(x, y), q = smeared.At(x, y);
            if (p == q) continue;
            const bool onBox = x >= left && x <= right && y >= top && y <= bottom;
            ++(onBox ? changedOnBox : changedElsewhere);
        }
    EXPECT_GT(changedOnBox, 30) << "the moving box is smeared";
    EXPECT_EQ(changedElsewhere, 0) << "the road and the sky stood still";
    // Along its motion: its left and right edges blend with the road, its top edge (moving along itself) does not.
    const auto blended = [](const Pixel& p) {
        const int redness = p.r - (p.g + p.b) / 2;
        return redness > 25 && redness < 110;
    };
    const auto [cx, cy] = OnScreen({0.6f, 1.0f, 5.0f});
    int acrossSharp = 0, acrossSmeared = 0, downSharp = 0, downSmeared = 0;
    for (int x = 0; x < kWidth; ++x) acrossSharp += blended(sharp.At(x, cy)), acrossSmeared += blended(smeared.At(x, cy));
    for (int y = 0; y < kHeight; ++y) downSharp += blended(sharp.At(cx, y)), downSmeared += blended(smeared.At(cx, y));
    EXPECT_GT(acrossSmeared, acrossSharp + 4) << acrossSharp << " -> " << acrossSmeared;
    EXPECT_LE(downSmeared, downSharp + 1) << downSharp << " -> " << downSmeared;
}

TEST_F(PostChainTest, MotionBlurFollowsTheSpeedOnScreenAsLongAtFifteenFramesASecondAsAtSixtyAndNothingAtACrawl) {
    BuildStreet();
    const int row = OnScreen({0.6f, 1.0f, 5.0f}).second;
    // The box drives to the right at `speed` m/s; the last two frames `dt` apart, the box ending where it always does.
    const auto drive = [&](float speed, float dt, CameraEffects effects) {
        box->Object().SetPosition({0.6f - speed * dt, 1.0f, 6.0f});
        camera->effects = effects;
        runtime->Step(dt);
        box->Object().SetPosition({0.6f, 1.0f, 6.0f});
        runtime->Step(dt);
        Frame frame;
        EXPECT_TRUE(window.ReadPixels(frame.rgba, frame.width, frame.height));
        return frame;
    };
    const auto smear = [&](const Frame& frame) {
        int count = 0;
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = frame.At(x, row);
            const int redness = p.r - (p.g + p.b) / 2;
            count += redness > 25 && redness < 110;
        }
        return count;
    };
    const int sharp = smear(drive(60.0f, 1.0f / 60.0f, {}));
    const int at60 = smear(drive(60.0f, 1.0f / 60.0f, {.motionBlur = true})) - sharp;
    const int at15 = smear(drive(60.0f, 1.0f / 15.0f, {.motionBlur = true})) - sharp;
    Save(drive(60.0f, 1.0f / 15.0f, {.motionBlur = true}), "post-motion-blur-15fps");
    EXPECT_GE(at60, 3) << "60 m/s across the view smears";
    EXPECT_LE(std::abs(at15 - at60), 2) << "smeared " << at60 << " px at 60 frames a second, " << at15 << " at 15";
    // 7 m/s at 16 m: under a pixel of smear in this 320 px frame, left exactly as drawn.
    EXPECT_EQ(Differing(drive(7.0f, 1.0f / 60.0f, {}), drive(7.0f, 1.0f / 60.0f, {.motionBlur = true})), 0);
}

TEST_F(PostChainTest, AfterAPauseInMotionBlurABoxThatMovedMeanwhileIsNotSmearedAcrossTheGap) {
    BuildStreet();
    With({.motionBlur = true});
    box->Object().SetPosition({3.0f, 1.0f, 6.0f});  // moved while the blur was off
    const Frame without = With({});
    const Frame after = With({.motionBlur = true});
    EXPECT_EQ(Differing(without, after), 0) << "no history from the frame before: nothing to smear";
}

TEST_F(PostChainTest, ACameraThatTakesOverStartsSharp) {
    BuildStreet();
    engine::Camera& other = AddCamera({6.0f, 2.0f, -8.0f}, {5.0f, -20.0f, 0.0f});
    other.priority = -1;  // waits behind the street camera
    With({.motionBlur = true});
    other.priority = 1;
    other.effects = {};
    const Frame sharp = Step();
    other.priority = -1;
    With({.motionBlur = true});
    other.priority = 1;
    other.effects = {.motionBlur = true};
    const Frame cut = Step();
    EXPECT_EQ(Differing(sharp, cut), 0) << "the first frame from a new camera has no motion to smear";
}

TEST_F(PostChainTest, AGlossyRoadMirrorsTheBoxInFrontOfItAndAMattOneDoesNot) {
    BuildStreet();
    engine::MeshRenderer* road = nullptr;
    for (engine::SceneObject* object : runtime->ActiveScene().Objects())
        if (object->Name() == "Road") road = object->FindComponent<engine::MeshRenderer>();
    ASSERT_NE(road, nullptr);
    const auto redness = [](const Pixel& p) { return p.r - (p.g + p.b) / 2; };
    const auto [x, y] = OnScreen({0.0f, 0.0f, 3.2f});     // in front of the box, where its mirror image falls
    const auto [sx, sy] = OnScreen({-4.5f, 0.0f, 3.2f});  // beside it
    struct Case {
        float specular;  // the gloss of the road and the box
        int redder;      // at least this much redder in front of the box (-1: no change at all)
    } cases[] = {{0.6f, 6}, {0.0f, -1}};
    for (const Case& c : cases) {
        road->material.specular = c.specular;
        box->material.specular = c.specular;
        const Frame plain = With({});
        const Frame mirrored = With({.screenSpaceReflections = true});
        Save(mirrored, "post-reflections-" + std::to_string(c.specular));
        if (c.redder < 0) {
            EXPECT_EQ(Differing(plain, mirrored), 0) << "matt surfaces reflect nothing";
            continue;
        }
        EXPECT_GT(redness(mirrored.Around(x, y, 1)), redness(plain.Around(x, y, 1)) + c.redder)
            << plain.Around(x, y, 1) << " -> " << mirrored.Around(x, y, 1);
        EXPECT_LE(std::abs(redness(mirrored.Around(sx, sy, 1)) - redness(plain.Around(sx, sy, 1))), 3);
    }
}

TEST_F(PostChainTest, TheLowLevelDrawsTheSceneSmallerAndScalesItToTheWindow) {
    BuildStreet();
    const Frame full = With({});
    engine::GraphicsQuality::SetLevel(0);
    const Frame scaled = With({});
    engine::GraphicsQuality::SetLevel(1);
    ASSERT_EQ(scaled.width, kWidth);
    EXPECT_GT(Differing(full, scaled, 2), 0) << "drawn at 0.75 of the size";
    // The same picture, only softer: the box is where it was.
    EXPECT_GT(scaled.Around(kWidth / 2, kHeight / 2).r, 120);
    EXPECT_LE(std::abs(scaled.Around(kWidth / 2, 4).Sum() - full.Around(kWidth / 2, 4).Sum()), 6);
}

TEST_F(PostChainTest, TheEightBitFallbackDrawsThePlainFrameAlikeSaysSoOnceAndStillGlowsAndSmears) {
    BuildStreet();
    const Vec3 lamp{2.5f, 0.5f, 5.0f};
    AddBox(lamp, Vec3(0.3f), {1.0f, 1.0f, 1.0f, 1.0f}).material.emission = {1.0f, 0.9f, 0.7f, 3.0f};
    ASSERT_TRUE(render->HighDynamicRange()) << "llvmpipe renders half floats";
    const Frame hdr = With({});
    const CameraEffects everything{.bloom = true, .motionBlur = true, .ambientOcclusion = true, .antiAliasing = true,
                                   .screenSpaceReflections = true, .highQualityReflections = true};
    UseEightBitScene();
    EXPECT_FALSE(render->HighDynamicRange());
    int said = 0;
    for (const std::string& line : engine::Log::Messages(engine::LogLevel::Info))
        if (line.find("Scene target: SRGB8_ALPHA8 (asked for)") != std::string::npos) ++said;
    EXPECT_EQ(said, 1);

    const Frame plain = With({});
    Save(plain, "post-eight-bit-plain");
    EXPECT_EQ(Differing(hdr, plain, 3), 0) << "the composite clips at 1 either way; only rounding differs";
    const Frame glowing = With({.bloom = true});
    const auto [x, y] = OnScreen(lamp);
    EXPECT_GT(glowing.Around(x, y - 9, 1).Sum(), plain.Around(x, y - 9, 1).Sum() + 15) << "the clipped lamp still glows";
    With(everything);
    EXPECT_EQ(Differing(plain, With({})), 0) << "every effect off again is the plain frame";

    const auto sweep = [&](CameraEffects effects) {
        camera->Object().SetPosition({0.0f, 3.0f, -10.0f});
        With(effects);
        camera->Object().SetPosition({1.2f, 3.0f, -10.0f});
        return With(effects);
    };
    EXPECT_GT(Differing(sweep({}), sweep({.motionBlur = true}), 2), 20) << "the motion blur works on the fallback target too";
}

}  // namespace
