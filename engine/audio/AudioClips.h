#pragma once
// The game's sounds by name ("crash/1", "music/2"), so data files can refer to them. Filled at start-up.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioClips {
public:
    /// Adds or replaces the clip of that name; a null clip removes the name.
    static void Register(std::string name, std::shared_ptr<const AudioClip> clip);
    /// The clip registered under the name, or nullptr.
    static std::shared_ptr<const AudioClip> Get(std::string_view name);
    static bool Has(std::string_view name) { return Get(name) != nullptr; }
    /// Every registered name, sorted.
    static std::vector<std::string> Names();
    /// Forgets every name; sources that still play a clip keep it alive.
    static void Clear();
};

}  // namespace engine
