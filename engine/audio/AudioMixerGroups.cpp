#include "engine/audio/AudioMixerGroups.h"

#include <map>

namespace engine {
namespace {

std::map<std::string, std::shared_ptr<AudioMixerGroup>, std::less<>>& Table() {
    static std::map<std::string, std::shared_ptr<AudioMixerGroup>, std::less<>> table;
    return table;
}

}  // namespace

std::shared_ptr<AudioMixerGroup> AudioMixerGroups::Register(std::string name, float volume) {
    auto& table = Table();
    if (const auto found = table.find(name); found != table.end()) return found->second;
    auto group = std::make_shared<AudioMixerGroup>(name, volume);
    table.emplace(std::move(name), group);
    return group;
}

std::shared_ptr<AudioMixerGroup> AudioMixerGroups::Get(std::string_view name) {
    const auto found = Table().find(name);
    return found == Table().end() ? nullptr : found->second;
}

std::vector<std::string> AudioMixerGroups::Names() {
    std::vector<std::string> names;
    for (const auto& [name, group] : Table()) names.push_back(name);
    return names;
}

void AudioMixerGroups::Clear() { Table().clear(); }

}  // namespace engine
