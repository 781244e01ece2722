#include "content/options/GameMusic.h"

#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/options/MusicPlayer.h"

namespace content {
namespace {

constexpr const char* kPlaylist[] = {"music/1", "music/2", "music/3"};
// The songs are mastered hot (about -13 dBFS); here they sit a few decibels under the engine and the tyres at
// equal slider settings, as a race's music should.
constexpr float kMusicFullScale = 0.27f;

}  // namespace

game::MusicPlayer& GameMusic::Add(engine::Scene& scene) {
    engine::SceneObject& object = scene.CreateObject("Music Player");
    object.AddComponent<engine::AudioSource>();
    auto& player = object.AddComponent<game::MusicPlayer>();
    player.maxVolume = kMusicFullScale;
    for (const char* name : kPlaylist) {
        if (auto clip = engine::AudioClips::Get(name))
            player.clips.push_back(std::move(clip));
        else
            engine::Log::Warning("content", std::string("The playlist has no clip ") + name);
    }
    return player;
}

}  // namespace content
