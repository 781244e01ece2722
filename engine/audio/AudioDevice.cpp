/*
 * Opens an OpenAL Soft output, either the default device or one that mixes into memory, and hands
 * out its sources and buffers. Open makes the context current first, because loading EFX and the
 * later source, buffer and filter calls need one. A caller takes a voice from the pool, gives it a
 * buffer and perhaps a filter, and returns it for reuse. Buffers are cached by clip address, with
 * a weak pointer that tells when the clip has died. Sources and filters stay allocated until the
 * device is destroyed.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "audio";

// Looks up an ALC extension function, null if the library lacks it. A null device is allowed,
// which the loopback functions need since they are fetched before any device exists.
template <class Function>
Function AlcFunction(ALCdevice* device, const char* functionName) {
    return reinterpret_cast<Function>(alcGetProcAddress(device, functionName));
}

// The same for AL functions, which are looked up through the current context, so one must be
// current.
template <class Function>
Function AlFunction(const char* functionName) {
    return reinterpret_cast<Function>(alGetProcAddress(functionName));
}

// Used when the library cannot take float buffers. Clamping keeps loud samples from overflowing 16
// bits: 1.5 becomes 32767, not 49151. The scale is symmetric, so -1.0 gives -32767, and 0.5 gives
// 16384 after rounding.
std::vector<std::int16_t> ToInt16(std::span<const float> samples) {
    std::vector<std::int16_t> converted(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        converted[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return converted;
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(const AudioSettings& settings, std::string& error) {
    if (settings.output == AudioOutput::None) {
        error = "none was asked for";
        return nullptr;
    }
    // From here an early return destroys the half-built object, and the destructor closes whatever
    // was already opened.
    std::unique_ptr<AudioDevice> out(new AudioDevice());
    std::vector<ALCint> attributes;
    if (settings.output == AudioOutput::Loopback) {
        out->loopback = true;
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            error = "the library has no loopback device";
            return nullptr;
        }
        const auto openLoopback = AlcFunction<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
        const auto formatSupported =
            AlcFunction<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
        out->renderSamples = AlcFunction<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");
        // The device is opened last in this chain, so nothing is opened unless all three functions
        // were found.
        if (!openLoopback || !formatSupported || !out->renderSamples || !(out->device = openLoopback(nullptr))) {
            error = "the loopback device could not be opened";
            return nullptr;
        }
        const int rate = std::clamp(settings.loopbackSampleRate, 8000, 192000);
        if (!formatSupported(out->device, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            error = "the loopback device cannot render stereo float at " + std::to_string(rate) + " Hz";
            return nullptr;
        }
        attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                      ALC_FREQUENCY, rate};
    } else if (!(out->device = alcOpenDevice(nullptr))) {
        error = "the default output could not be opened";
        return nullptr;
    }
    // The master limiter: a pile-up of engines, squeals and a crash is turned down rather than clipped. The
    // library leaves it off for float output unless asked.
    if (alcIsExtensionPresent(out->device, "ALC_SOFT_output_limiter")) {
        attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE});
        out->limited = true;
    }
    // ALC reads the attributes as key and value pairs up to a zero key. With no pairs, a null
    // pointer is passed instead and the library keeps its defaults.
    if (!attributes.empty()) attributes.push_back(0);

    out->context = alcCreateContext(out->device, attributes.empty() ? nullptr : attributes.data());
    if (!out->context || !alcMakeContextCurrent(out->context)) {
        error = "no context could be made on " + std::string(alcGetString(out->device, ALC_DEVICE_SPECIFIER));
        return nullptr;
    }
    out->name = alcGetString(out->device, ALC_DEVICE_SPECIFIER);
    // The zeros stand if a query fails, which leaves a voice limit of 0. With 128 voices asked
    // for, 255 mono plus 1 stereo sources give a limit of 128, while 63 plus 1 give 64.
    ALCint frequency = 0, mono = 0, stereo = 0;
    alcGetIntegerv(out->device, ALC_FREQUENCY, 1, &frequency);
    alcGetIntegerv(out->device, ALC_MONO_SOURCES, 1, &mono);
    alcGetIntegerv(out->device, ALC_STEREO_SOURCES, 1, &stereo);
    out->sampleRate = frequency;
    // OpenAL Soft counts mono and stereo sources from one pool.
    out->voiceLimit = std::clamp(settings.maxVoices, 0, std::max(0, mono + stereo));
    out->floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32");
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // The result is ignored on purpose of the flag it sets: without EFX the device still opens and
    // voices simply have no filter.
    out->LoadEfx();
    return out;
}

bool AudioDevice::LoadEfx() {
    if (!alcIsExtensionPresent(device, "ALC_EXT_EFX")) return false;
    efx.genFilters = AlFunction<LPALGENFILTERS>("alGenFilters");
    efx.deleteFilters = AlFunction<LPALDELETEFILTERS>("alDeleteFilters");
    efx.filteri = AlFunction<LPALFILTERI>("alFilteri");
    efx.filterf = AlFunction<LPALFILTERF>("alFilterf");
    efx.getFilterf = AlFunction<LPALGETFILTERF>("alGetFilterf");
    efx.getFilteri = AlFunction<LPALGETFILTERI>("alGetFilteri");
    // One flag covers all six pointers, so other methods test it, or a nonzero filter that depends
    // on it, before calling through them.
    efx.available = efx.genFilters && efx.deleteFilters && efx.filteri && efx.filterf && efx.getFilterf && efx.getFilteri;
    return efx.available;
}

// Sources go before buffers, since OpenAL refuses to delete a buffer still attached to a source.
// The context is released before it is destroyed, and the device closes last. After a failed Open
// the context may be null, and then only the device is closed.
AudioDevice::~AudioDevice() {
    if (context) {
        alcMakeContextCurrent(context);
        for (const Voice& voice : allVoices) {
            alSourceStop(voice.source);
            alSourcei(voice.source, AL_BUFFER, 0);
            alDeleteSources(1, &voice.source);
            if (voice.filter) efx.deleteFilters(1, &voice.filter);
        }
        for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer.name);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
}

// --- Voices --------------------------------------------------------------------------------------------

std::optional<AudioDevice::Voice> AudioDevice::AcquireVoice() {
    if (!idleVoices.empty()) {
        const Voice voice = idleVoices.back();
        idleVoices.pop_back();
        ++voicesInUse;
        return voice;
    }
    // Counts every voice ever made, not just those in use; at this point none is idle, so the two
    // agree.
    if (static_cast<int>(allVoices.size()) >= voiceLimit) return std::nullopt;
    // Clears an older error, so that the check below reports only on this source.
    alGetError();
    Voice voice;
    alGenSources(1, &voice.source);
    if (alGetError() != AL_NO_ERROR) {
        // The library ran out before our limit (another context, a smaller configured pool): stop asking.
        voiceLimit = static_cast<int>(allVoices.size());
        return std::nullopt;
    }
    if (efx.available) {
        efx.genFilters(1, &voice.filter);
        // A voice whose filter could not be made is still usable; 0 marks it as unfiltered.
        if (alGetError() != AL_NO_ERROR) voice.filter = 0;
    }
    allVoices.push_back(voice);
    ++voicesInUse;
    return voice;
}

// Release each acquired voice exactly once: a second call would list it twice as idle, and two
// callers could then be handed the same source.
void AudioDevice::ReleaseVoice(const Voice& voice) {
    alSourceStop(voice.source);
    alSourceRewind(voice.source);
    alSourcei(voice.source, AL_BUFFER, 0);
    // The source holds its own copy of the filter settings, so resetting the filter object is not
    // enough; the source must drop it too.
    if (efx.available && voice.filter) {
        efx.filteri(voice.filter, AL_FILTER_TYPE, AL_FILTER_NULL);
        alSourcei(voice.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
    }
    idleVoices.push_back(voice);
    --voicesInUse;
}

// --- Buffers -------------------------------------------------------------------------------------------

ALuint AudioDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    // A 0 for an unrendered clip is not remembered, so asking again later can succeed.
    if (!clip || clip->Empty() || !clip->PrepareSamples()) return 0;  // a deferred clip joins once rendered
    if (const auto found = buffers.find(clip.get()); found != buffers.end()) {
        if (!found->second.clip.expired()) return found->second.name;
        alDeleteBuffers(1, &found->second.name);  // a new clip at a dead one's address
        buffers.erase(found);
    }

    const bool mono = clip->Channels() == 1;
    // Lives at function scope because `data` may point into it until the upload below has copied
    // the samples.
    std::vector<std::int16_t> converted;
    const void* data = nullptr;
    std::size_t bytes = 0;
    ALenum format = 0;
    if (clip->IsFloat() && floatBuffers) {
        data = clip->FloatSamples().data();
        bytes = clip->FloatSamples().size_bytes();
        format = mono ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    } else {
        if (clip->IsFloat()) converted = ToInt16(clip->FloatSamples());
        const std::span<const std::int16_t> samples = clip->IsFloat() ? std::span<const std::int16_t>(converted)
                                                                       : clip->Int16Samples();
        data = samples.data();
        bytes = samples.size_bytes();
        format = mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    }
    // The upload takes its size as a signed int. Stereo float uses 8 bytes a frame, so the limit
    // is 268435455 frames, about 93 minutes at 48000 Hz.
    if (bytes > static_cast<std::size_t>(INT_MAX)) {
        Log::Error(kTag, "The sound " + clip->Name() + " is too long for one buffer; it stays silent");
        return 0;
    }

    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, format, data, static_cast<ALsizei>(bytes), clip->SampleRate());
    if (const ALenum failure = alGetError(); failure != AL_NO_ERROR) {
        Log::Error(kTag, "The sound " + clip->Name() + " could not be uploaded (OpenAL error " +
                             std::to_string(failure) + "); it stays silent");
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    // Only a weak pointer is kept, so the cache does not prolong the clip's life and
    // CollectBuffers can notice its end.
    buffers[clip.get()] = Buffer{clip, buffer};
    return buffer;
}

void AudioDevice::CollectBuffers() {
    std::erase_if(buffers, [](auto& entry) {
        if (!entry.second.clip.expired()) return false;
        alDeleteBuffers(1, &entry.second.name);
        return true;
    });
}

// --- Filters -------------------------------------------------------------------------------------------

void AudioDevice::SetDirectFilter(const Voice& voice, const DirectFilter& filter) {
    if (!efx.available || voice.filter == 0) return;
    // Neither end is filtered, so the gains are ignored and the source goes back to its unfiltered
    // path.
    if (!filter.lowPass && !filter.highPass) {
        efx.filteri(voice.filter, AL_FILTER_TYPE, AL_FILTER_NULL);
        alSourcei(voice.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
        return;
    }
    // A source has a single direct filter, so both cuts together need a band-pass, which carries
    // both gains. The type is set first in each branch, because it decides which parameters the
    // filter accepts.
    if (filter.lowPass && filter.highPass) {
        efx.filteri(voice.filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
        efx.filterf(voice.filter, AL_BANDPASS_GAIN, 1.0f);
        efx.filterf(voice.filter, AL_BANDPASS_GAINHF, filter.gainHF);
        efx.filterf(voice.filter, AL_BANDPASS_GAINLF, filter.gainLF);
    } else if (filter.lowPass) {
        efx.filteri(voice.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        efx.filterf(voice.filter, AL_LOWPASS_GAIN, 1.0f);
        efx.filterf(voice.filter, AL_LOWPASS_GAINHF, filter.gainHF);
    } else {
        efx.filteri(voice.filter, AL_FILTER_TYPE, AL_FILTER_HIGHPASS);
        efx.filterf(voice.filter, AL_HIGHPASS_GAIN, 1.0f);
        efx.filterf(voice.filter, AL_HIGHPASS_GAINLF, filter.gainLF);
    }
    // The source copies the filter's settings when it is attached, so every change is attached again.
    alSourcei(voice.source, AL_DIRECT_FILTER, static_cast<ALint>(voice.filter));
}

// The parameter must belong to the filter's current type. Without a filter the result is 0, which
// cannot be told from a real gain of 0.
float AudioDevice::FilterValue(const Voice& voice, ALenum parameter) const {
    float value = 0.0f;
    if (efx.available && voice.filter) efx.getFilterf(voice.filter, parameter, &value);
    return value;
}

ALint AudioDevice::FilterType(const Voice& voice) const {
    ALint type = AL_FILTER_NULL;
    if (efx.available && voice.filter) efx.getFilteri(voice.filter, AL_FILTER_TYPE, &type);
    return type;
}

// --- Loopback ------------------------------------------------------------------------------------------

void AudioDevice::Render(int frames, std::vector<float>& out) {
    if (!loopback || frames <= 0) return;
    const std::size_t start = out.size();
    // Two floats per frame, added behind what is there: 480 frames on a vector of 960 floats make
    // 1920. The write pointer is taken only afterwards, since resizing may move the storage.
    out.resize(start + static_cast<std::size_t>(frames) * 2);
    renderSamples(device, out.data() + start, frames);
}

}  // namespace engine
