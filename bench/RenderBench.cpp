// What drawing a race costs under Mesa's software renderer: a 1.3 km road ribbon with kerbs, about 400 wall
// pieces, 8 cars with their wheels, street lights, buildings and track-side props, tyre smoke and skid marks,
// at 1280x720 from a chase camera. Prints the median and 99th-percentile frame times of each setting.
// Without an X display (and no Xvfb to start) it prints one line and skips.
//
// The effects case draws the same race with the race screen over it, timing every picture option in turns
// with the empty frame (clear, race screen, swap), and prints each as a ratio to the empty frame, as a ratio to
// the plain race frame of its quality, and as the cost it adds in empty frames. Each figure comes twice: by the
// wall clock and by the process's CPU time (llvmpipe's drawing threads included), which a busy shared machine
// disturbs far less.
//
// Under llvmpipe the plain race frame alone is 20 to 30 empty frames, so a goal of "everything within 6 empty
// frames" cannot be met by any effect chain here; the budget that is checked is therefore the one below, of
// frame time over the plain race frame of the same quality (a ratio that the machine's load moves little):
//   everything at quality 2 (incl. fine reflections)   within 2.6 x the plain frame
//   the default set (lens flares, bloom, AA), quality 1 within 1.35 x the plain frame
//   each effect's share of the 1.6 x that everything may add at quality 2:
//     occlusion 0.30, reflections 0.45 (fine reflections 0.70), motion blur 0.35, bloom 0.15, anti-aliasing 0.15,
//     lens flares 0.10

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchSize.h"
#include "content/visuals/CarBodyBuilder.h"
#include "content/visuals/PropMeshes.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Units.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/SmokeParticles.h"
#include "engine/render/StaticBatching.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "content/hud/RaceScreenBuilder.h"
#include "game/profile/StoredKeys.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;

constexpr float kTrackLength = 1300.0f;  // m
constexpr float kHalfWidth = 6.0f;       // m
constexpr float kStep = 2.0f;            // m between centre-line samples

enum class Setting { Day, DayNoShadows, Night, DayBatched };

const char* NameOf(Setting setting) {
    switch (setting) {
        case Setting::Day: return "day, shadows";
        case Setting::DayNoShadows: return "day, no shadows";
        case Setting::Night: return "night, lamps and headlights";
        case Setting::DayBatched: return "day, shadows, scenery batched";
    }
    return "";
}

/// Opens a bench's hidden window without vsync, so frames run as fast as the renderer goes; without an OpenGL 3.3
/// core context the bench is skipped with a line naming what (`what`) could not be measured.
bool OpenBenchWindow(engine::Window& window, const char* title, const char* what, benchmark::State& state) {
    if (window.Open({.title = title, .hidden = true, .vsync = false})) return true;
    std::printf("RenderBench: skipped (%s): no OpenGL 3.3 core context\n", what);
    state.SkipWithError("no GL context");
    return false;
}

struct Sample {
    Vec3 position;
    Vec3 forward;
    Vec3 right;
};

/// A closed loop with bends of several radii, resampled to even steps and scaled to the track length.
std::vector<Sample> CentreLine() {
    std::vector<Vec3> raw;
    for (int i = 0; i < 4000; ++i) {
        const float t = engine::kTwoPi * static_cast<float>(i) / 4000.0f;
        raw.push_back({180.0f * std::cos(t) + 40.0f * std::cos(3.0f * t), 0.0f, 150.0f * std::sin(t) + 25.0f * std::sin(2.0f * t)});
    }
    float length = 0.0f;
    for (std::size_t i = 0; i < raw.size(); ++i) length += glm::length(raw[(i + 1) % raw.size()] - raw[i]);
    const float scale = kTrackLength / length;
    for (Vec3& p : raw) p *= scale;
    std::vector<Sample> samples;
    float carried = 0.0f;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const Vec3 a = raw[i];
        const Vec3 b = raw[(i + 1) % raw.size()];
        const float segment = glm::length(b - a);
        const Vec3 forward = (b - a) / segment;
        while (carried <= segment) {
            samples.push_back({a + forward * carried, forward, Vec3(forward.z, 0.0f, -forward.x)});
            carried += kStep;
        }
        carried -= segment;
    }
    return samples;
}

engine::Quat Heading(Vec3 forward) { return glm::angleAxis(std::atan2(forward.x, forward.z), engine::kUp); }

struct Car {
    SceneObject* body;
    float distance;
};

struct RaceScene {
    std::vector<Sample> line;
    std::vector<Car> cars;
    SceneObject* camera = nullptr;
    engine::SmokeParticles* smoke = nullptr;
    engine::SkidMarks* marks = nullptr;
    std::vector<SceneObject*> scenery;

    Sample At(float distance) const {
        const float wrapped = std::fmod(std::fmod(distance, kTrackLength) + kTrackLength, kTrackLength);
        const std::size_t i = static_cast<std::size_t>(wrapped / kStep) % line.size();
        return line[i];
    }

    bool flaresByDay = false;  ///< lens flares on the street lamps in daylight too (the effects case)

    void Build(engine::Scene& scene, Setting setting) {
        line = CentreLine();
        const bool night = setting == Setting::Night;
        engine::RenderSettings& settings = scene.CreateObject("Render Settings").AddComponent<engine::RenderSettings>();
        if (night) {
            settings.environment.skyTop = {0.01f, 0.015f, 0.04f, 1};
            settings.environment.skyHorizon = {0.04f, 0.05f, 0.09f, 1};
            settings.environment.ambient = {0.05f, 0.06f, 0.1f, 1};
            settings.environment.fogColor = {0.03f, 0.04f, 0.07f, 1};
            settings.environment.fogDensity = 0.004f;
        } else {
            settings.environment.fogDensity = 0.0025f;
        }
        SceneObject& sun = scene.CreateObject("Sun");
        sun.SetRotation(engine::RotationFromEulerDegrees({night ? 30.0f : 50.0f, 35.0f, 0.0f}));
        engine::Light& sunLight = sun.AddComponent<engine::Light>();
        sunLight.intensity = night ? 0.05f : 1.1f;
        sunLight.color = {1.0f, 0.95f, 0.85f, 1};
        engine::GraphicsQuality::SetShadowsEnabled(setting != Setting::DayNoShadows && !night);

        SceneObject& ground = scene.CreateObject("Ground");
        ground.SetPosition({0.0f, -0.02f, 0.0f});
        // Flat ground casts no shadow anything could receive; leaving it out saves filling the whole shadow map.
        ground.AddComponent<engine::MeshRenderer>(engine::MeshBuilder::Plane({450.0f, 400.0f}, {0.2f, 0.35f, 0.15f, 1}))
            .castShadows = false;

        // Road and kerbs from the centre line, as the track content builds them.
        std::vector<Vec3> road;
        std::vector<Vec3> kerbs;
        std::vector<unsigned> indices;
        std::vector<unsigned> kerbIndices;
        for (const Sample& s : line) {
            road.push_back(s.position - s.right * kHalfWidth);
            road.push_back(s.position + s.right * kHalfWidth);
            for (const float side : {-1.0f, 1.0f}) {
                kerbs.push_back(s.position + s.right * (side * kHalfWidth) + Vec3(0, 0.01f, 0));
                kerbs.push_back(s.position + s.right * (side * (kHalfWidth + 0.8f)) + Vec3(0, 0.01f, 0));
            }
        }
        const unsigned n = static_cast<unsigned>(line.size());
        for (unsigned i = 0; i < n; ++i) {
            const unsigned j = (i + 1) % n;
            const unsigned l0 = 2 * i, r0 = 2 * i + 1, l1 = 2 * j, r1 = 2 * j + 1;
            indices.insert(indices.end(), {l0, l1, r1, l0, r1, r0});
            const unsigned a = 4 * i, b = 4 * j;
            // Left kerb runs outwards from the road edge, right kerb too; both wound to face up.
            kerbIndices.insert(kerbIndices.end(), {a + 1, b + 1, b, a + 1, b, a, a + 2, b + 2, b + 3, a + 2, b + 3, a + 3});
        }
        scene.CreateObject("Road")
            .AddComponent<engine::MeshRenderer>(engine::MeshBuilder().AddTriangles(road, indices, {0.18f, 0.18f, 0.19f, 1}).Build())
            .castShadows = false;
        scene.CreateObject("Kerbs").AddComponent<engine::MeshRenderer>(
            engine::MeshBuilder()
                .AddTriangles(kerbs, kerbIndices,
                              [](std::size_t t) { return (t / 4) % 2 ? Color{0.8f, 0.05f, 0.05f, 1} : Color{0.9f, 0.9f, 0.9f, 1}; })
                .Build()).castShadows = false;

        // About 400 wall pieces, 6.5 m long, on both sides.
        SceneObject& walls = scene.CreateObject("Walls");
        const auto wallMesh = engine::MeshBuilder::Box({0.3f, 0.6f, 3.2f}, {0.6f, 0.6f, 0.62f, 1});
        for (float d = 0.0f; d < kTrackLength; d += 6.5f) {
            const Sample s = At(d);
            for (const float side : {-1.0f, 1.0f}) {
                SceneObject& wall = walls.CreateChild("Wall");
                wall.SetPosition(s.position + s.right * (side * (kHalfWidth + 2.0f)) + Vec3(0, 0.6f, 0));
                wall.SetRotation(Heading(s.forward));
                wall.AddComponent<engine::MeshRenderer>(wallMesh);
                scenery.push_back(&wall);
            }
        }

        // Street lights, buildings and props.
        const auto pole = content::PropMeshes::StreetLight();
        const auto lamp = content::PropMeshes::StreetLightLamp();
        const auto cone = content::PropMeshes::Cone();
        const auto barrel = content::PropMeshes::Barrel();
        const auto crate = content::PropMeshes::Crate(1.0f);
        int index = 0;
        for (float d = 0.0f; d < kTrackLength; d += 32.5f, ++index) {
            const Sample s = At(d);
            const float side = index % 2 ? 1.0f : -1.0f;
            SceneObject& post = scene.CreateObject("Street Light");
            post.SetPosition(s.position + s.right * (side * (kHalfWidth + 3.5f)));
            post.SetRotation(Heading(-s.right * side));
            post.AddComponent<engine::MeshRenderer>(pole);
            scenery.push_back(&post);
            SceneObject& bulb = post.CreateChild("Lamp");
            bulb.SetLocalPosition(content::PropMeshes::StreetLightLampPosition());
            engine::Material glow;
            glow.emission = night ? Color{1.0f, 0.85f, 0.6f, 1.5f} : Color{0.2f, 0.2f, 0.2f, 1.0f};
            bulb.AddComponent<engine::MeshRenderer>(lamp, glow).castShadows = false;
            if (flaresByDay && !night) {
                engine::LensFlare& flare = bulb.AddComponent<engine::LensFlare>();
                flare.brightness = 0.5f;
                flare.size = 0.08f;
            }
            if (night) {
                engine::Light& light = bulb.AddComponent<engine::Light>();
                light.type = engine::LightType::Point;
                light.range = 18.0f;
                light.intensity = 1.6f;
                light.color = {1.0f, 0.8f, 0.55f, 1};
                engine::LensFlare& flare = bulb.AddComponent<engine::LensFlare>();
                flare.brightness = 0.5f;
                flare.color = light.color;
                flare.size = 0.08f;
            }
        }
        for (int b = 0; b < 24; ++b) {
            const Sample s = At(static_cast<float>(b) * kTrackLength / 24.0f + 11.0f);
            const float side = b % 2 ? 1.0f : -1.0f;
            SceneObject& building = scene.CreateObject("Building");
            building.SetPosition(s.position + s.right * (side * (kHalfWidth + 30.0f + 8.0f * static_cast<float>(b % 3))));
            building.SetRotation(Heading(s.forward));
            const float height = 10.0f + 6.0f * static_cast<float>(b % 4);
            building.AddComponent<engine::MeshRenderer>(content::PropMeshes::Building(
                {16.0f, height, 12.0f}, {0.55f + 0.05f * static_cast<float>(b % 3), 0.5f, 0.45f, 1}, static_cast<std::uint32_t>(b)));
            scenery.push_back(&building);
        }
        for (int p = 0; p < 100; ++p) {
            const Sample s = At(static_cast<float>(p) * 13.0f + 5.0f);
            const float side = p % 2 ? 1.0f : -1.0f;
            SceneObject& prop = scene.CreateObject("Prop");
            prop.SetPosition(s.position + s.right * (side * (kHalfWidth + 1.2f)));
            prop.SetRotation(Heading(s.forward));
            prop.AddComponent<engine::MeshRenderer>(p % 5 < 3 ? cone : (p % 5 == 3 ? barrel : crate));
            scenery.push_back(&prop);
        }

        // Eight cars with their wheels, spread along the first 200 m: the body, its glass and its lamps' lenses, as
        // a dressed car has them.
        content::CarBodyFrame bodyFrame;
        bodyFrame.wheelCentres = {{-0.78f, -0.28f, 1.35f}, {0.78f, -0.28f, 1.35f}, {-0.78f, -0.28f, -1.3f}, {0.78f, -0.28f, -1.3f}};
        const content::CarBodyParts bodyParts = content::CarBodyBuilder::Build(vehicle::BodyStyle{}, bodyFrame);
        const auto wheelMesh = content::PropMeshes::Wheel({});
        const Color paints[] = {{0.8f, 0.05f, 0.05f, 1}, {0.05f, 0.2f, 0.8f, 1}, {0.9f, 0.75f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1},
                                {0.9f, 0.9f, 0.9f, 1},   {0.1f, 0.6f, 0.2f, 1}, {0.9f, 0.4f, 0.05f, 1}, {0.5f, 0.1f, 0.6f, 1}};
        for (int c = 0; c < 8; ++c) {
            SceneObject& car = scene.CreateObject("Car");
            engine::MeshRenderer& body = car.AddComponent<engine::MeshRenderer>(bodyParts.body);
            body.material.baseColor = paints[c];
            body.material.specular = 0.6f;
            for (const Vec3& w : bodyFrame.wheelCentres) {
                SceneObject& wheel = car.CreateChild("Wheel");
                wheel.SetLocalPosition(w);
                wheel.AddComponent<engine::MeshRenderer>(wheelMesh);
            }
            car.CreateChild("Glass").AddComponent<engine::MeshRenderer>(bodyParts.glass).material.specular = 0.9f;
            for (const auto* lamps : {&bodyParts.headLamps, &bodyParts.tailLamps, &bodyParts.reverseLamps})
                for (const content::LampLens& lens : *lamps) {
                    SceneObject& lamp = car.CreateChild("Lamp");
                    lamp.SetLocalPosition(lens.centre);
                    lamp.AddComponent<engine::MeshRenderer>(lens.mesh).castShadows = false;
                }
            if (night) {
                for (const float x : {-0.55f, 0.55f}) {
                    SceneObject& head = car.CreateChild("Headlight");
                    head.SetLocalPosition({x, 0.1f, 2.3f});
                    head.SetLocalRotation(engine::RotationFromEulerDegrees({8.0f, 0.0f, 0.0f}));
                    engine::Light& light = head.AddComponent<engine::Light>();
                    light.type = engine::LightType::Spot;
                    light.range = 40.0f;
                    light.spotAngle = 55.0f;
                    light.intensity = 2.5f;
                }
            }
            cars.push_back({&car, 20.0f + static_cast<float>(c) * 24.0f});
        }

        SceneObject& effects = scene.CreateObject("Tyre Effects");
        smoke = &effects.AddComponent<engine::SmokeParticles>();
        marks = &effects.AddComponent<engine::SkidMarks>();
        camera = &scene.CreateObject("Chase Camera");
        engine::Camera& view = camera->AddComponent<engine::Camera>();
        view.farClip = 300.0f;  // the game's default draw distance
        Advance(0.0f);
    }

    /// Moves the cars on at 25 m/s, the first two sliding (smoke and marks), and the camera behind the first.
    void Advance(float dt) {
        for (std::size_t c = 0; c < cars.size(); ++c) {
            Car& car = cars[c];
            car.distance += 25.0f * dt;
            const Sample s = At(car.distance);
            const bool sliding = c < 2;
            const float slip = sliding ? 0.35f : 0.0f;
            car.body->SetPose(s.position + Vec3(0, 0.62f, 0) + s.right * (c % 2 ? 2.0f : -2.0f),
                              Heading(glm::normalize(s.forward + s.right * slip)));
            if (!sliding || dt <= 0.0f) continue;
            for (int rear = 2; rear < 4; ++rear) {
                const Vec3 contact = car.body->Child(static_cast<std::size_t>(rear)).Position() - Vec3(0, 0.3f, 0);
                smoke->Emit(contact, 0.8f, Vec3(0.0f), static_cast<int>(c) * 4 + rear);
                marks->Extend(static_cast<int>(c) * 4 + rear, {contact.x, 0.0f, contact.z}, 0.8f);
            }
        }
        const SceneObject& lead = *cars.front().body;
        const Sample s = At(cars.front().distance - 9.0f);
        camera->SetPose(s.position + Vec3(0, 3.2f, 0), Heading(lead.Position() - s.position) *
                                                           engine::RotationFromEulerDegrees({9.0f, 0.0f, 0.0f}));
    }
};

/// (ms) CPU time of the whole process, llvmpipe's drawing threads included: on a shared machine it moves far less
/// with the load than the wall clock does, since a thread waiting for a core is not counted.
double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())));
    return values[at];
}

void BM_RenderRaceFrame(benchmark::State& state) {
    const auto setting = static_cast<Setting>(state.range(0));
    if (!testing_support::XvfbDisplay::Ensure()) {
        std::printf("RenderBench: skipped (%s): no X display and no Xvfb\n", NameOf(setting));
        state.SkipWithError("no display");
        return;
    }
    engine::Log::SetEchoToStderr(false);
    {
        engine::Window window;
        if (!OpenBenchWindow(window, "Countersteer render bench", NameOf(setting), state)) {
            engine::Log::SetEchoToStderr(true);
            return;
        }
        engine::RuntimeOptions runtimeOptions;
        runtimeOptions.headless = false;
        engine::Runtime runtime(runtimeOptions);
        engine::RenderSystem render(runtime, window);
        engine::GraphicsQuality::SetLevel(1);
        RaceScene race;
        race.Build(runtime.ActiveScene(), setting);
        if (setting == Setting::DayBatched) {
            SceneObject& root = runtime.ActiveScene().CreateObject("Scenery Batches");
            engine::StaticBatching::Combine(root, race.scenery);
        }
        constexpr float kDt = 1.0f / 60.0f;
        for (int warm = 0; warm < 30; ++warm) {
            race.Advance(kDt);
            runtime.Step(kDt);
        }
        glFinish();
        if (const char* folder = std::getenv("CS_RENDER_BENCH_SHOTS"); folder != nullptr && folder[0] != '\0') {
            render.RequestScreenshot(std::string(folder) + "/race-" + std::to_string(state.range(0)) + ".png", 0);
            race.Advance(kDt);
            runtime.Step(kDt);
        }
        std::vector<double> frames, cpu;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ProcessCpuMs();
            race.Advance(kDt);
            runtime.Step(kDt);
            glFinish();  // llvmpipe draws on its own threads; count the frame once it is really done
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            cpu.push_back(ProcessCpuMs() - cpuStart);
        }
        const engine::RenderSystem::FrameStats& last = render.LastFrame();
        const double median = Percentile(frames, 0.5);
        const double p99 = Percentile(frames, 0.99);
        state.counters["median_ms"] = median;
        state.counters["p99_ms"] = p99;
        state.counters["draws"] = last.drawCalls;
        state.counters["cpu_ms"] = Percentile(cpu, 0.5);
        std::printf("RenderBench %s at 1280x720 on %s: median %.2f ms (cpu %.1f ms), p99 %.2f ms over %zu frames "
                    "(%d draws, %d triangles, %d culled, %d lights, %d puffs, %d skid pieces)\n",
                    NameOf(setting), reinterpret_cast<const char*>(glGetString(GL_RENDERER)), median, Percentile(cpu, 0.5),
                    p99, frames.size(),
                    last.drawCalls, last.triangles, last.culled, last.lights, last.smokeParticles, last.skidSegments);
    }
    // The quality and shadow switches lived in that runtime and went with it.
    engine::Log::SetEchoToStderr(true);
}

/// One option set of the effects case: the quality level and the camera's switches.
struct EffectCase {
    const char* name;
    int quality;
    bool flares;
    engine::CameraEffects effects;
    float budget;  ///< most frame time allowed, as a multiple of the empty frame; 0: none (a reference)
    bool shadows = true;
};

/// Exactly what a fresh save turns on, from the stored switches' own defaults.
EffectCase FreshSave(const char* name, int quality, float budget) {
    namespace keys = game::keys;
    return {name, quality, keys::LensFlare.fallback,
            {.bloom = keys::Bloom.fallback, .motionBlur = keys::MotionBlur.fallback, .ambientOcclusion = keys::AO.fallback,
             .antiAliasing = keys::AntiAliasing.fallback, .screenSpaceReflections = keys::SSR.fallback,
             .highQualityReflections = keys::RTReflections.fallback},
            budget, keys::Shadows.fallback};
}

EffectCase EverythingOn(const char* name, int quality, float budget) {
    return {name, quality, true,
            {.bloom = true, .motionBlur = true, .ambientOcclusion = true, .antiAliasing = true, .screenSpaceReflections = true,
             .highQualityReflections = true},
            budget, true};
}

/// Wall-clock and process CPU times (ms) of frames.
struct FrameTimes {
    std::vector<double> wall, cpu;
};

/// Times `frames` frames, the race moving on each from where `restart` puts it.
void TimeFrames(engine::Runtime& runtime, RaceScene* race, const std::vector<float>& restart, int frames,
                FrameTimes& times) {
    constexpr float kDt = 1.0f / 60.0f;
    if (race) {
        for (std::size_t c = 0; c < race->cars.size(); ++c) race->cars[c].distance = restart[c];
        race->Advance(0.0f);
    }
    for (int i = 0; i < frames + 3; ++i) {  // the first three settle the chain's targets and last view
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuMs();
        if (race) race->Advance(kDt);
        runtime.Step(kDt);
        glFinish();
        if (i < 3) continue;
        times.wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        times.cpu.push_back(ProcessCpuMs() - cpuStart);
    }
}

void BM_RenderEffects(benchmark::State& state) {
    if (!testing_support::XvfbDisplay::Ensure()) {
        std::printf("RenderBench: skipped (effects): no X display and no Xvfb\n");
        state.SkipWithError("no display");
        return;
    }
    engine::Log::SetEchoToStderr(false);
    const EffectCase cases[] = {
        {"plain race, quality 1", 1, false, {}, 0.0f, game::keys::Shadows.fallback},  // as the default set's shadows
        FreshSave("default set (a fresh save's), quality 1", 1, 1.35f),
        {"plain race, quality 2", 2, false, {}, 0.0f},
        {"ambient occlusion, quality 2", 2, false, {.ambientOcclusion = true}, 0.0f},
        {"reflections, quality 2", 2, false, {.screenSpaceReflections = true}, 0.0f},
        {"fine reflections, quality 2", 2, false, {.highQualityReflections = true}, 0.0f},
        {"motion blur, quality 2", 2, false, {.motionBlur = true}, 0.0f},
        {"bloom, quality 2", 2, false, {.bloom = true}, 0.0f},
        {"anti-aliasing, quality 2", 2, false, {.antiAliasing = true}, 0.0f},
        {"lens flares, quality 2", 2, true, {}, 0.0f},
        EverythingOn("everything, quality 2", 2, 2.6f),
    };
    // Each effect's share: what it may add, as a fraction of the plain race frame at quality 2.
    const std::pair<const char*, float> shares[] = {{"ambient occlusion, quality 2", 0.30f}, {"reflections, quality 2", 0.45f},
                                                     {"fine reflections, quality 2", 0.70f}, {"motion blur, quality 2", 0.35f},
                                                     {"bloom, quality 2", 0.15f},            {"anti-aliasing, quality 2", 0.15f},
                                                     {"lens flares, quality 2", 0.10f}};
    for (auto _ : state) {
        engine::Window window;
        if (!OpenBenchWindow(window, "Countersteer effects bench", "effects", state)) break;
        engine::Runtime runtime(engine::RuntimeOptions{.headless = false});
        engine::RenderSystem render(runtime, window);
        engine::UiSystem ui(runtime);
        ui.AttachWindow(window, render);
        content::RaceScreenBuilder::Build(runtime.ActiveScene());
        engine::GraphicsQuality::SetShadowsEnabled(true);

        // The machine is shared: every case, the empty frame included, is timed in each of several rounds over the
        // same stretch of the race, so a busy moment weighs on all of them alike.
        const int kRounds = bench::Sized(6, 1);
        const int kFramesPerRound = bench::Sized(15, 2);
        RaceScene race;
        race.flaresByDay = true;
        race.Build(runtime.ActiveScene(), Setting::Day);
        SceneObject& eye = *race.camera;
        engine::Camera& camera = *eye.FindComponent<engine::Camera>();
        std::vector<float> restart;
        for (const Car& car : race.cars) restart.push_back(car.distance);
        constexpr std::size_t kCases = std::size(cases);
        FrameTimes emptyTimes;
        std::vector<FrameTimes> caseTimes(kCases);
        for (int round = 0; round < kRounds; ++round) {
            // The empty frame: no camera (a clear), the race screen, the swap.
            eye.SetActive(false);
            TimeFrames(runtime, nullptr, restart, kFramesPerRound, emptyTimes);
            eye.SetActive(true);
            for (std::size_t i = 0; i < kCases; ++i) {
                engine::GraphicsQuality::SetLevel(cases[i].quality);
                camera.drawLensFlares = cases[i].flares;
                camera.effects = cases[i].effects;
                engine::GraphicsQuality::SetShadowsEnabled(cases[i].shadows);
                TimeFrames(runtime, &race, restart, kFramesPerRound, caseTimes[i]);
            }
        }
        const double empty = Percentile(emptyTimes.wall, 0.5);
        const double emptyCpu = Percentile(emptyTimes.cpu, 0.5);
        std::printf("RenderBench effects at 1280x720 on %s, empty frame (clear, race screen, swap) %.2f ms (cpu %.2f ms)\n",
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)), empty, emptyCpu);
        std::vector<std::pair<std::string, double>> millis;
        std::vector<double> cpuMillis;
        for (std::size_t i = 0; i < kCases; ++i) {
            millis.emplace_back(cases[i].name, Percentile(caseTimes[i].wall, 0.5));
            cpuMillis.push_back(Percentile(caseTimes[i].cpu, 0.5));
        }
        const auto msOf = [&](const char* name) {
            for (const auto& [caseName, ms] : millis)
                if (caseName == name) return ms;
            return 0.0;
        };
        const auto cpuOf = [&](const char* name) {
            for (std::size_t i = 0; i < kCases; ++i)
                if (millis[i].first == name) return cpuMillis[i];
            return 0.0;
        };
        const double plain1 = msOf("plain race, quality 1");
        const double plain2 = msOf("plain race, quality 2");
        for (std::size_t i = 0; i < kCases; ++i) {
            const EffectCase& c = cases[i];
            const double ms = millis[i].second;
            const double plain = c.quality == 1 ? plain1 : plain2;
            const double plainCpu = cpuOf(c.quality == 1 ? "plain race, quality 1" : "plain race, quality 2");
            std::printf("  %-44s %7.2f ms  %5.1f x empty  %4.2f x plain  adds %+5.1f empty  | cpu %6.1f ms %5.1f x empty %4.2f x plain",
                        c.name, ms, ms / empty, ms / plain, (ms - plain) / empty, cpuMillis[i], cpuMillis[i] / emptyCpu,
                        cpuMillis[i] / plainCpu);
            if (c.budget > 0.0f) std::printf("  (budget %.2f x plain: %s)", c.budget, ms / plain <= c.budget ? "within" : "OVER");
            std::printf("\n");
        }
        for (const auto& [name, share] : shares) {
            const double added = (msOf(name) - plain2) / plain2;
            std::printf("  %-44s adds %+5.2f x plain  (share %.2f: %s)\n", name, added, share, added <= share ? "within" : "OVER");
        }
        std::printf("  goals against the empty frame: everything at quality 2 %.1f x (goal 6), default set %.1f x (goal 3)\n",
                    msOf("everything, quality 2") / empty, msOf("default set (a fresh save's), quality 1") / empty);
        std::printf("  the same in CPU time: everything at quality 2 %.1f x, default set %.1f x, plain race (quality 1) %.1f x\n",
                    cpuOf("everything, quality 2") / emptyCpu, cpuOf("default set (a fresh save's), quality 1") / emptyCpu,
                    cpuOf("plain race, quality 1") / emptyCpu);
        const auto ratioOf = [&](const char* name) { return msOf(name) / empty; };
        state.counters["empty_ms"] = empty;
        state.counters["all_q2_ratio"] = ratioOf("everything, quality 2");
        state.counters["default_q1_ratio"] = ratioOf("default set (a fresh save's), quality 1");
        ui.DetachWindow();
        std::fflush(stdout);
    }
    engine::Log::SetEchoToStderr(true);
}

BENCHMARK(BM_RenderEffects)->Iterations(1)->Unit(benchmark::kMillisecond);

/// What a frame costs in units that hold on any GPU: fragments shaded per pixel of the window (the driver's
/// fragment-shader invocations, or samples passed where it cannot count those), draw calls, full-screen passes
/// and the render targets' memory, for the plain race frame, the fresh save's defaults and everything on. Goals:
/// the plain race within 1.5 fragments a pixel; the defaults at quality 1 within 6 full-screen passes; the sky
/// and the opaque meshes together at most once a pixel of the scene (neither is ever shaded twice).
void BM_RenderMeasures(benchmark::State& state) {
    if (!testing_support::XvfbDisplay::Ensure()) {
        std::printf("RenderBench: skipped (measures): no X display and no Xvfb\n");
        state.SkipWithError("no display");
        return;
    }
    engine::Log::SetEchoToStderr(false);
    const EffectCase cases[] = {
        {"plain race, quality 1", 1, false, {}, 0.0f, false},
        FreshSave("defaults, quality 1", 1, 0.0f),
        FreshSave("defaults, quality 0 (picked on llvmpipe)", 0, 0.0f),
        EverythingOn("everything, quality 2", 2, 0.0f),
    };
    for (auto _ : state) {
        engine::Window window;
        if (!OpenBenchWindow(window, "Countersteer render measures", "measures", state)) break;
        engine::Runtime runtime(engine::RuntimeOptions{.headless = false});
        engine::RenderSystem render(runtime, window);
        engine::UiSystem ui(runtime);
        ui.AttachWindow(window, render);
        content::RaceScreenBuilder::Build(runtime.ActiveScene());
        RaceScene race;
        race.Build(runtime.ActiveScene(), Setting::Day);
        engine::Camera& camera = *race.camera->FindComponent<engine::Camera>();
        const engine::Vec2 size = window.DrawableSize();
        const double pixels = static_cast<double>(size.x) * static_cast<double>(size.y);
        constexpr float kDt = 1.0f / 60.0f;
        std::printf("RenderBench measures at %.0fx%.0f on %s (%s)\n", size.x, size.y, render.RendererName().c_str(),
                    epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query") ? "fragment-shader invocations"
                                                                               : "samples passed: an overdraw count");
        for (const EffectCase& c : cases) {
            engine::GraphicsQuality::SetLevel(c.quality);
            engine::GraphicsQuality::SetShadowsEnabled(c.shadows);
            camera.drawLensFlares = c.flares;
            camera.effects = c.effects;
            for (int settle = 0; settle < 3; ++settle) {  // the chain's targets and the last view
                race.Advance(kDt);
                runtime.Step(kDt);
            }
            render.CountFragments(true);
            race.Advance(kDt);
            runtime.Step(kDt);
            render.CountFragments(false);
            const engine::RenderSystem::FrameStats& s = render.LastFrame();
            const double scale = static_cast<double>(engine::GraphicsQuality::Settings(c.quality).resolutionScale);
            const double scenePixels = pixels * scale * scale;
            const double perPixel = static_cast<double>(s.Fragments()) / pixels;
            // Written past the depth test: what the two shade on hardware that tests depth before shading.
            const double skyAndOpaque = static_cast<double>(s.SamplesPassedOf(engine::FramePass::Opaque) +
                                                            s.SamplesPassedOf(engine::FramePass::Sky)) / scenePixels;
            std::printf("  %-42s %5.2f fragments/pixel, %3d draws, %2d full-screen passes, targets %6.1f MB;"
                        " sky+opaque written %.3f a scene pixel\n   ",
                        c.name, perPixel, s.drawCalls, s.fullScreenPasses, static_cast<double>(s.targetBytes) / (1024.0 * 1024.0),
                        skyAndOpaque);
            for (int pass = 0; pass < engine::kFramePassCount; ++pass)
                if (s.fragments[static_cast<std::size_t>(pass)] > 0)
                    std::printf(" %s %.2f", engine::NameOf(static_cast<engine::FramePass>(pass)),
                                static_cast<double>(s.fragments[static_cast<std::size_t>(pass)]) / pixels);
            std::printf("\n");
            if (c.name == cases[0].name)
                std::printf("   goal: within 1.5 fragments a pixel: %s\n", perPixel <= 1.5 ? "within" : "OVER");
            if (c.name == cases[1].name)
                std::printf("   goal: at most 6 full-screen passes: %s\n", s.fullScreenPasses <= 6 ? "within" : "OVER");
            std::printf("   goal: sky and opaque meshes shaded at most once a pixel: %s\n",
                        skyAndOpaque <= 1.0 ? "within" : "OVER");
            state.counters[std::string(c.name).substr(0, 12) + "_frag_px"] = perPixel;
        }
        ui.DetachWindow();
        std::fflush(stdout);
    }
    engine::Log::SetEchoToStderr(true);
}
BENCHMARK(BM_RenderMeasures)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RenderRaceFrame)
    ->ArgName("setting")
    ->DenseRange(0, 3)
    ->Iterations(bench::Sized(240, 3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
