/*
 * Holds one name-to-group table per runtime. Register fills it and hands out shared ownership, so
 * a group lives on after Clear for as long as a source still points at it.
 */
#include "engine/audio/AudioMixerGroups.h"

#include <map>

#include "engine/core/RuntimeLocal.h"

namespace engine {
namespace {

// Groups carry volumes set from the options, so each runtime has its own.
RuntimeLocal<std::map<std::string, std::shared_ptr<AudioMixerGroup>, std::less<>>> groups;

std::map<std::string, std::shared_ptr<AudioMixerGroup>, std::less<>>& Table() { return *groups; }

}  // namespace

std::shared_ptr<AudioMixerGroup> AudioMixerGroups::Register(std::string name, float volume) {
    auto& table = Table();
    // A group registered at 1.0 and registered again at 0.2 stays at 1.0: the second volume is
    // dropped.
    if (const auto found = table.find(name); found != table.end()) return found->second;
    // The name is copied here because the table key below still needs it.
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
