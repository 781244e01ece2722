/*
 * Asks the engine's registry for a fixed group name on each call, so no pointer is cached here.
 */
#include "game/shared/GameMixerGroups.h"

#include "engine/audio/AudioMixerGroups.h"

namespace game {

std::shared_ptr<engine::AudioMixerGroup> GameMixerGroups::Music() { return engine::AudioMixerGroups::Register("Music"); }

std::shared_ptr<engine::AudioMixerGroup> GameMixerGroups::Effects() {
    return engine::AudioMixerGroups::Register("Effects");
}

}  // namespace game
