/*
 * Maps names to shared clips in one process-wide table that the static methods read and change.
 */
#include "engine/audio/AudioClips.h"

#include <map>

namespace engine {
namespace {

// Built on first use, so registering works even during static initialisation. std::less<> lets Get
// search with a string_view without making a string first.
std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>>& Table() {
    static std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> table;
    return table;
}

}  // namespace

void AudioClips::Register(std::string name, std::shared_ptr<const AudioClip> clip) {
    if (!clip) {
        Table().erase(name);
        return;
    }
    Table()[std::move(name)] = std::move(clip);
}

std::shared_ptr<const AudioClip> AudioClips::Get(std::string_view name) {
    const auto found = Table().find(name);
    return found == Table().end() ? nullptr : found->second;
}

std::vector<std::string> AudioClips::Names() {
    std::vector<std::string> names;
    for (const auto& [name, clip] : Table()) names.push_back(name);
    return names;
}

void AudioClips::Clear() { Table().clear(); }

}  // namespace engine
