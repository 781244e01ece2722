/*
 * Stores a sound's samples in one of two vectors, or keeps a renderer that makes them at most
 * once. Every constructor goes through Validate, which works out the frame count, so timing is
 * known before any samples need to exist. In a deferred clip, Start launches Render on a worker,
 * Render publishes its result through an atomic flag, and the accessors either poll that flag or
 * wait for the worker.
 */
#include "engine/audio/AudioClip.h"

#include <atomic>
#include <future>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {

/// The renderer of a deferred clip and, once something asked for them, the samples it makes on its worker.
struct AudioClip::Deferred {
    FloatRenderer renderFloat;  // one of the two is set
    Int16Renderer renderInt16;
    std::size_t sampleCount = 0;
    std::string name;
    std::vector<float> floatSamples;  // written once by the worker, before `rendered` is set
    std::vector<std::int16_t> int16Samples;
    std::atomic<bool> rendered{false};
    std::once_flag started;
    std::shared_future<void> worker;  // last member: destroying it waits for a rendering under way

    // Both PrepareSamples and Wait come here, perhaps from different threads. The once flag lets a
    // single rendering start and holds back later callers until worker is assigned, so Wait never
    // calls get() on an empty future.
    void Start() {
        std::call_once(started, [this] { worker = std::async(std::launch::async, [this] { Render(); }).share(); });
    }

    void Render() {
        if (renderFloat)
            floatSamples = Fitted(renderFloat());
        else
            int16Samples = Fitted(renderInt16());
        renderFloat = nullptr;  // what they captured is not needed any more
        renderInt16 = nullptr;
        // Set last: the release pairs with the acquire loads, so a thread that sees true also sees
        // the finished vector. A renderer that throws never gets here, and the clip stays not
        // ready.
        rendered.store(true, std::memory_order_release);
    }

    template <class Sample>
    std::vector<Sample> Fitted(std::vector<Sample> made) const {
        // With 100 stereo frames, sampleCount is 200: a renderer that made 190 gets 10 zeros, one
        // that made 210 loses the last 10. The length announced at construction thus holds.
        if (made.size() != sampleCount) {
            Log::Error("audio", "The sound " + name + " was rendered with " + std::to_string(made.size()) +
                                    " samples instead of " + std::to_string(sampleCount) +
                                    "; it is fitted to its length");
            made.resize(sampleCount, Sample{0});
        }
        return made;
    }

    void Wait() {
        if (rendered.load(std::memory_order_acquire)) return;
        Start();
        // A shared_future can be read repeatedly, so later calls rethrow as well.
        worker.get();  // rethrows what the renderer threw
    }
};

AudioClip::AudioClip(std::string clipName, int channelCount, int rate, std::vector<float> samples)
    : name(std::move(clipName)), channels(channelCount), sampleRate(rate) {
    if (Validate(samples.size())) floatSamples = std::move(samples);
}

AudioClip::AudioClip(std::string clipName, int channelCount, int rate, std::vector<std::int16_t> samples)
    : name(std::move(clipName)), channels(channelCount), sampleRate(rate), floatFormat(false) {
    if (Validate(samples.size())) int16Samples = std::move(samples);
}

AudioClip::AudioClip(std::string clipName, int channelCount, int rate, std::size_t frameCount, FloatRenderer render)
    : name(std::move(clipName)), channels(channelCount), sampleRate(rate) {
    Defer(frameCount, std::move(render), nullptr);
}

AudioClip::AudioClip(std::string clipName, int channelCount, int rate, std::size_t frameCount, Int16Renderer render)
    : name(std::move(clipName)), channels(channelCount), sampleRate(rate), floatFormat(false) {
    Defer(frameCount, nullptr, std::move(render));
}

// Defined here because the unique_ptr needs the complete Deferred to delete it.
AudioClip::~AudioClip() = default;

void AudioClip::Defer(std::size_t frameCount, FloatRenderer floatRender, Int16Renderer int16Render) {
    const std::size_t sampleCount = frameCount * static_cast<std::size_t>(channels);
    if (!Validate(sampleCount) || frames == 0 || (!floatRender && !int16Render)) {
        frames = 0;  // nothing to make: an empty clip
        return;
    }
    deferred = std::make_unique<Deferred>();
    deferred->renderFloat = std::move(floatRender);
    deferred->renderInt16 = std::move(int16Render);
    deferred->sampleCount = sampleCount;
    deferred->name = name;
}

bool AudioClip::Validate(std::size_t sampleCount) {
    // The channel test comes first, so the modulo never divides by zero.
    if ((channels != 1 && channels != 2) || sampleRate <= 0 || sampleCount % static_cast<std::size_t>(channels) != 0) {
        Log::Error("audio", "The sound " + name + " has an unusable layout (" + std::to_string(channels) +
                                " channels, " + std::to_string(sampleRate) + " Hz, " + std::to_string(sampleCount) +
                                " samples); it stays silent");
        // A rejected clip still gets a positive rate, so Length() gives 0 instead of dividing by
        // zero.
        channels = 1;
        sampleRate = sampleRate > 0 ? sampleRate : 44100;
        frames = 0;
        return false;
    }
    frames = sampleCount / static_cast<std::size_t>(channels);
    return true;
}

float AudioClip::Length() const { return static_cast<float>(static_cast<double>(frames) / sampleRate); }

bool AudioClip::SamplesReady() const { return !deferred || deferred->rendered.load(std::memory_order_acquire); }

bool AudioClip::PrepareSamples() const {
    if (!deferred) return true;
    deferred->Start();
    return SamplesReady();
}

std::span<const float> AudioClip::FloatSamples() const {
    if (!deferred) return floatSamples;
    deferred->Wait();
    return deferred->floatSamples;
}

std::span<const std::int16_t> AudioClip::Int16Samples() const {
    if (!deferred) return int16Samples;
    deferred->Wait();
    return deferred->int16Samples;
}

float AudioClip::Sample(std::size_t frame, int channel) const {
    // The right sample of stereo frame 3 is at 3 * 2 + 1 = 7.
    const std::size_t index = frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel);
    if (floatFormat) return FloatSamples()[index];
    // -32768 maps to exactly -1, 32767 to just under 1.
    return static_cast<float>(Int16Samples()[index]) / 32768.0f;
}

}  // namespace engine
