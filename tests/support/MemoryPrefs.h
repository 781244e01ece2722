#pragma once
// Puts an in-memory preference store in place in the current runtime for one test; it closes with the runtime.

#include <memory>

#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/prefs/PreferenceStore.h"

namespace testing_support {

class MemoryPrefs {
public:
    MemoryPrefs() : contents(std::make_shared<engine::MemoryPreferenceBackend::Contents>()) {
        engine::PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>(contents));
    }
    MemoryPrefs(const MemoryPrefs&) = delete;
    MemoryPrefs& operator=(const MemoryPrefs&) = delete;

    std::shared_ptr<engine::MemoryPreferenceBackend::Contents> contents;
};

}  // namespace testing_support
