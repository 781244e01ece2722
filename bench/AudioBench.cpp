// What sound costs the frame: a race's worth of moving sources followed and mixed each frame.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace {

std::shared_ptr<const engine::AudioClip> Tone(float seconds) {
    constexpr int kRate = 44100;
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    // A step of 0.0627 radians per sample at 44100 samples a second is 0.0627 * 44100 / 6.283,
    // about 440 Hz, with a peak of 0.3.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(0.0627f * static_cast<float>(i));
    return std::make_shared<engine::AudioClip>("tone", 1, kRate, std::move(samples));
}

/// One frame at 60 Hz with range(0) looping positional sources driving around the listener.
void MovingSources(benchmark::State& state, engine::AudioOutput output) {
    // The echo setting outlives the runtime, so it is put back at the end; the inner block makes
    // sure the systems are gone by then.
    engine::Log::SetEchoToStderr(false);
    {
        engine::Runtime runtime;
        // Declared after the runtime so that it is destroyed first.
        engine::AudioSystem audio(runtime, {.output = output});
        runtime.ActiveScene().CreateObject("camera").AddComponent<engine::AudioListener>();
        const auto clip = Tone(2.0f);
        std::vector<engine::SceneObject*> cars;
        for (int i = 0; i < state.range(0); ++i) {
            engine::SceneObject& car = runtime.ActiveScene().CreateObject("car");
            auto& source = car.AddComponent<engine::AudioSource>();
            source.clip = clip;
            source.loop = true;
            source.spatialBlend = 1.0f;
            source.maxDistance = 200.0f;
            cars.push_back(&car);
        }
        // One frame before the timed loop keeps first-frame work out of the figures.
        runtime.Step(1.0f / 60.0f);
        float angle = 0.0f;
        for (auto _ : state) {
            angle += 0.01f;
            // The cars share a circle of radius 20, one radian apart, well inside maxDistance.
            // Each frame turns them by 0.01 radians, about 0.2 units, so every source has a new
            // position to follow.
            for (std::size_t i = 0; i < cars.size(); ++i)
                cars[i]->SetPosition({20.0f * std::cos(angle + i), 0.0f, 20.0f * std::sin(angle + i)});
            runtime.Step(1.0f / 60.0f);
            // This runs inside the timed loop, so clearing counts towards the mixed figure.
            if (output == engine::AudioOutput::Loopback) audio.ClearRendered();
        }
    }
    engine::Log::SetEchoToStderr(true);
}

// Both run the same scene, so at equal source counts the gap between them is roughly the price of
// mixing.
void BM_MovingSourcesSilent(benchmark::State& state) { MovingSources(state, engine::AudioOutput::None); }
void BM_MovingSourcesMixed(benchmark::State& state) { MovingSources(state, engine::AudioOutput::Loopback); }

// The arguments are the source counts read as range(0); keep them the same in both registrations
// so the figures can be compared.
BENCHMARK(BM_MovingSourcesSilent)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);
// The loopback device mixes 1/60 s per frame on this thread, as a sound card's thread would.
BENCHMARK(BM_MovingSourcesMixed)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
