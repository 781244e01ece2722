#pragma once
// Every sound of the game, synthesised at start-up and registered in engine::AudioClips under the names the
// data files use: "crash/1".."crash/4", "ui/label-slide", "ui/counting", "ui/click", "engine/loop",
// "tyre/squeal" and the playlist "music/1".."music/3".

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace content {

struct GameSound {
    std::string name;
    std::shared_ptr<const engine::AudioClip> clip;
};

/// Synthesises every sound; the same samples on every run. Effects are mono float, music stereo 16-bit.
std::vector<GameSound> SynthesizeGameSounds();
/// Synthesises and registers every sound, and logs how long it took.
void RegisterGameSounds();

}  // namespace content
