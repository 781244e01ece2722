/*
 * Keeps one process-wide table from build index to scene name and factory, runs the factory anew
 * for every recipe asked for, and publishes load progress as a clamped atomic float.
 */
#include "engine/core/SceneLoading.h"

#include <algorithm>

namespace engine {

void LoadProgress::Report(float fraction) { value.store(std::clamp(fraction, 0.0f, 1.0f), std::memory_order_release); }

// Being a function-local static, the table is constructed on first use, even by a static
// initialiser elsewhere.
std::map<int, SceneRegistry::Entry>& SceneRegistry::Entries() {
    static std::map<int, Entry> entries;
    return entries;
}

void SceneRegistry::Register(int buildIndex, std::string name, Factory factory) {
    // Registering an index again replaces its earlier name and factory.
    Entries()[buildIndex] = Entry{std::move(name), std::move(factory)};
}

bool SceneRegistry::Has(int buildIndex) { return Entries().contains(buildIndex); }

std::string SceneRegistry::Name(int buildIndex) {
    const auto it = Entries().find(buildIndex);
    return it == Entries().end() ? std::string() : it->second.name;
}

std::unique_ptr<SceneRecipe> SceneRegistry::MakeRecipe(int buildIndex) {
    const auto it = Entries().find(buildIndex);
    return it == Entries().end() ? nullptr : it->second.factory();
}

void SceneRegistry::Clear() { Entries().clear(); }

}  // namespace engine
