#pragma once
// A named bus that sources send their sound to ("Music", "Effects"); its volume scales every source in it.

#include <string>

namespace engine {

class AudioMixerGroup {
public:
    explicit AudioMixerGroup(std::string name, float volume = 1.0f);

    const std::string& Name() const { return name; }
    /// 0..1; a source's loudness is its own volume times this.
    float Volume() const { return volume; }
    void SetVolume(float value);

private:
    std::string name;
    float volume = 1.0f;
};

}  // namespace engine
