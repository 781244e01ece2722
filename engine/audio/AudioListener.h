#pragma once
// The ears of the game, put on the camera's object: sounds are heard from its position and facing. The last
// enabled listener is the one in use. Also holds the game-wide volume and pause of all sound.

#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
public:
    /// Loudness of everything (0..1), the OpenAL listener's gain; the options' master volume.
    static float Volume();
    static void SetVolume(float volume);
    /// Holds every sound where it is, except sources with ignoreListenerPause (the music).
    static bool Paused();
    static void SetPaused(bool paused);

    /// The last enabled listener still alive, or nullptr.
    static AudioListener* Active();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
