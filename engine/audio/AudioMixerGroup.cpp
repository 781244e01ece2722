/*
 * Keeps a bus's gain within 0..1: the constructor and later changes both go through SetVolume,
 * which turns NaN or infinity into silence.
 */
#include "engine/audio/AudioMixerGroup.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioMixerGroup::AudioMixerGroup(std::string groupName, float initialVolume) : name(std::move(groupName)) {
    SetVolume(initialVolume);
}

void AudioMixerGroup::SetVolume(float value) { volume = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

}  // namespace engine
