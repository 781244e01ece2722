#include "game/options/MusicPlayer.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/SceneObject.h"
#include "game/shared/GameMixerGroups.h"
#include "game/options/OptionsManager.h"
#include "game/profile/StoredKeys.h"
#include "game/services/AdManager.h"

namespace game {
namespace {

constexpr std::string_view kTag = "music";
constexpr double kPauseBeforePlaylist = 1.0;  // (s, real time) before the first clip, each time round

// The surviving player belongs to its runtime, as the scenes it survives do.
engine::RuntimeLocal<engine::Handle<MusicPlayer>> instance;

}  // namespace

MusicPlayer* MusicPlayer::Instance() { return engine::Runtime::HasCurrent() ? instance->Get() : nullptr; }

void MusicPlayer::OnCreate() {
    audioSource = Object().FindComponent<engine::AudioSource>();
    if (engine::AudioSource* source = audioSource.Get()) {
        source->ignoreListenerPause = true;  // the pause panel has music under it
        source->loop = false;                // the playlist moves on by the clip's length
        source->playOnCreate = false;
        source->spatialBlend = 0.0f;
        source->outputMixerGroup = GameMixerGroups::Music();
    } else {
        engine::Log::Warning(kTag, "The music player's object has no audio source: it stays silent");
    }

    if (MusicPlayer* first = Instance(); first != nullptr && first != this) {
        duplicate = true;
        engine::Destroy(Object());
        return;
    }
    *instance = engine::Handle<MusicPlayer>(this);
    Object().KeepAcrossLoads();
}

void MusicPlayer::OnEnable() {
    if (duplicate) return;
    optionsChanged = OptionsManager::OnOptionsChanged.Connect([this] { OptionsManager_OnOptionsChanged(); });
    // The music goes quiet under a full-screen ad and comes back where it was.
    adOpened = AdManager::OnFullScreenAdOpened.Connect([this] { HandleOnAdsOpened(); });
    adClosed = AdManager::OnFullScreenAdClosed.Connect([this] { HandleOnAdsClosed(); });
    // Disabling stops the playlist; coming back starts it over rather than staying silent for good.
    if (playlistBegun) playlist = StartRoutine(StartMusic());
}

void MusicPlayer::OnFirstFrame() {
    if (duplicate) return;
    Check();
    playlistBegun = true;
    playlist = StartRoutine(StartMusic());
}

void MusicPlayer::OnDisable() {
    StopRoutine(playlist);
    playlist = {};
    optionsChanged.Disconnect();
    adOpened.Disconnect();
    adClosed.Disconnect();
}

void MusicPlayer::OptionsManager_OnOptionsChanged() { Check(); }

void MusicPlayer::Check() {
    masterVolume = keys::Get(keys::MasterVolume);
    musicVolume = keys::Get(keys::MusicVolume);
    engine::AudioListener::SetVolume(masterVolume);
    if (engine::AudioSource* source = audioSource.Get()) source->volume = maxVolume * musicVolume;
}

engine::Routine MusicPlayer::StartMusic() {
    while (true) {
        // Real time, as the music plays in: a paused race stops game time, and the playlist must go on under it.
        co_await engine::WaitUnscaledSeconds(kPauseBeforePlaylist);
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const std::shared_ptr<const engine::AudioClip> clip = clips[i];
            engine::AudioSource* source = audioSource.Get();
            if (source == nullptr) co_return;
            source->clip = clip;
            source->Play();
            co_await engine::WaitUnscaledSeconds(clip ? clip->Length() : 0.0);
        }
    }
}

void MusicPlayer::HandleOnAdsOpened() {
    engine::Log::Info(kTag, "HandleOnAdsOpened");
    if (engine::AudioSource* source = audioSource.Get(); source != nullptr && !source->mute) source->mute = true;
}

void MusicPlayer::HandleOnAdsClosed() {
    engine::Log::Info(kTag, "HandleOnAdsClosed");
    if (engine::AudioSource* source = audioSource.Get(); source != nullptr && source->mute) source->mute = false;
}

}  // namespace game
