#pragma once
// The mixer groups by name, so scene data and options can find the "Music" or "Effects" group.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioMixerGroup.h"

namespace engine {

class AudioMixerGroups {
public:
    /// The group of that name, made at `volume` if it did not exist (an existing one keeps its volume).
    static std::shared_ptr<AudioMixerGroup> Register(std::string name, float volume = 1.0f);
    /// The group of that name, or nullptr.
    static std::shared_ptr<AudioMixerGroup> Get(std::string_view name);
    static std::vector<std::string> Names();
    /// Forgets every group; sources routed to one keep it.
    static void Clear();
};

}  // namespace engine
