#pragma once
// Puts the game's music player in a scene: an object "Music Player" with a non-positional emitter and the
// synthesised playlist "music/1".."music/3". The first scene that gets one keeps it for the whole run.

#include "engine/core/Scene.h"

namespace game {
class MusicPlayer;
}

namespace content {

class GameMusic {
public:
    GameMusic() = delete;

    /// The playlist's clips must be registered (RegisterGameSounds); a missing one is left out with a warning.
    static game::MusicPlayer& Add(engine::Scene& scene);
};

}  // namespace content
