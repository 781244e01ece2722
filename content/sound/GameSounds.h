#pragma once
// Every sound of the game, registered in engine::AudioClips under the names the data files use: "crash/1"..
// "crash/4", "ui/label-slide", "ui/counting", "ui/click", "tyre/squeal" and the playlist "music/1".."music/3"
// (each car's engine registers its own loops, EngineSoundFor). Every one is a deferred clip: its length is
// known at once, its samples are synthesised on a worker thread when a sound device needs them, so a run without
// sound synthesises nothing.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace content {

struct GameSound {
    std::string name;
    std::shared_ptr<const engine::AudioClip> clip;
};

/// Every sound, not synthesised yet; the same samples on every run. Effects are mono float, music stereo 16-bit.
std::vector<GameSound> MakeGameSounds();
/// Registers every sound.
void RegisterGameSounds();
/// With a sound device open: starts synthesising the registered effects now (in all a few tens of milliseconds
/// on worker threads), so the first crash or click is heard on time. The music waits until it is played.
void PrepareSoundEffects();

}  // namespace content
