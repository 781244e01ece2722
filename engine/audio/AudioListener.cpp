#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/RuntimeLocal.h"

namespace engine {
namespace {

struct ListenerGlobals {
    float volume = 1.0f;
    bool paused = false;
    std::vector<Handle<AudioListener>> enabled;  // in the order they were enabled
};

// The master volume and pause belong to the runtime, as its time scale does.
RuntimeLocal<ListenerGlobals> globals;

ListenerGlobals& Globals() { return *globals; }

}  // namespace

float AudioListener::Volume() { return Globals().volume; }

void AudioListener::SetVolume(float volume) {
    Globals().volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

bool AudioListener::Paused() { return Globals().paused; }
void AudioListener::SetPaused(bool paused) { Globals().paused = paused; }

AudioListener* AudioListener::Active() {
    auto& enabled = Globals().enabled;
    std::erase_if(enabled, [](const Handle<AudioListener>& listener) { return !listener.Alive(); });
    return enabled.empty() ? nullptr : enabled.back().Get();
}

void AudioListener::OnEnable() { Globals().enabled.emplace_back(this); }

void AudioListener::OnDisable() {
    const Handle<AudioListener> self(this);
    std::erase(Globals().enabled, self);
}

}  // namespace engine
