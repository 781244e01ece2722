#pragma once
// The game's two mixer groups: "Music" for the playlist, "Effects" for the race's engines, tyres and crashes,
// so a change to one kind of sound never reaches the other. Made on first use, per runtime, at full volume.

#include <memory>

#include "engine/audio/AudioMixerGroup.h"

namespace game {

class GameMixerGroups {
public:
    GameMixerGroups() = delete;

    static std::shared_ptr<engine::AudioMixerGroup> Music();
    static std::shared_ptr<engine::AudioMixerGroup> Effects();
};

}  // namespace game
