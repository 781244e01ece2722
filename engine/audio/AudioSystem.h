#pragma once
// Sound for the runtime: opens the output (a device, a loopback device for tests, or none), and after the late
// frame callbacks moves every playing source and the active listener to their objects and mixes. The app
// makes one for its runtime; sources find it through Current().

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/RuntimeSystem.h"

namespace engine {

class AudioSource;

class AudioSystem : public RuntimeSystem {
public:
    /// Opens the output; without one (headless, or opening failed) logs one line and plays silently.
    explicit AudioSystem(Runtime& runtime, AudioSettings settings = {});
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;
    /// Gives back every voice and leaves its runtime.
    ~AudioSystem() override;

    /// The current runtime's audio system, or nullptr.
    static AudioSystem* Current();

    /// nullptr when sound plays silently.
    AudioDevice* Device() { return device.get(); }
    const AudioDevice* Device() const { return device.get(); }
    /// The device's ALC_DEVICE_SPECIFIER, empty without one.
    std::string DeviceName() const;

    void LateFrame() override;

    /// Loopback only: what was mixed so far (interleaved stereo L R at Device()->SampleRate()), the last
    /// minute at most. Each frame mixes exactly the frame's real time.
    const std::vector<float>& Rendered() const { return rendered; }
    void ClearRendered() { rendered.clear(); }

private:
    friend class AudioSource;

    /// Every AudioSource alive in the current runtime, in creation order.
    static std::vector<Handle<AudioSource>>& Sources();
    /// Gives a playing source a voice (if one is free) and hands it the source's current state; frees the
    /// voice of a source that does not play.
    void Sync(AudioSource& source);
    void Release(AudioSource& source);
    void ApplyVoice(AudioSource& source, const AudioDevice::Voice& voice);
    void FollowListener(float dt);
    void MixLoopback(float dt);

    struct ListenerPose {
        Vec3 position{0.0f};
        Quat rotation = IdentityRotation();
        Vec3 velocity{0.0f};
        bool tracked = false;
    };

    AudioSettings settings;
    std::unique_ptr<AudioDevice> device;
    ListenerPose listener;
    double framesOwed = 0.0;  // loopback frames not yet mixed (fractions of a sample frame)
    std::vector<float> rendered;
    bool warnedLimit = false;
};

}  // namespace engine
