#pragma once
// The background music for the whole run: the first player made survives every scene load (a later one removes
// its own object), plays its playlist in order after a 1 s pause and starts over, keeps playing while a race is
// paused, follows the stored master and music volumes on every options change, and goes silent while a
// full-screen ad is showing.
//
// Loudness: master volume (the listener's, applied to every sound) × maxVolume × music volume (the emitter's).
// The waits between clips run on real time, as the music itself plays, so the playlist goes on through a paused
// race however long the pause.

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace game {

class MusicPlayer : public engine::Component {
public:
    /// The surviving player of the current runtime, or nullptr.
    static MusicPlayer* Instance();

    /// The emitter on this object, taken on creation; the player sets it up not to loop and to play on
    /// through the listener's pause.
    engine::Handle<engine::AudioSource> audioSource;
    float maxVolume = 1.0f;  ///< 0..1, the music's full-scale emitter volume
    std::vector<std::shared_ptr<const engine::AudioClip>> clips;  ///< the playlist, in playing order

    /// Reads both stored volumes and applies them; the handler of OptionsManager::OnOptionsChanged.
    void OptionsManager_OnOptionsChanged();

    /// A full-screen ad opened: the music is muted (it keeps its place). The ad client calls this.
    void HandleOnAdsOpened();
    /// The ad closed: the music is heard again.
    void HandleOnAdsClosed();

    /// The volumes last read from the store, 0..1.
    float MasterVolume() const { return masterVolume; }
    float MusicVolume() const { return musicVolume; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnDisable() override;

private:
    void Check();
    engine::Routine StartMusic();

    float masterVolume = 1.0f;
    float musicVolume = 1.0f;
    bool duplicate = false;      // a later player, removing itself
    bool playlistBegun = false;  // the first frame started the playlist
    engine::Connection optionsChanged;
    engine::Connection adOpened;
    engine::Connection adClosed;
    engine::RoutineId playlist;
};

}  // namespace game
