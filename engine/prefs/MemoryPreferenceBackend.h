#pragma once
// The preference store's stand-in for unit tests: entries in memory, with a switch that refuses writes.

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "engine/prefs/PreferenceBackend.h"

namespace engine {

class MemoryPreferenceBackend final : public PreferenceBackend {
public:
    /// What the save file would hold. A test keeps the shared handle to look at the durable entries, to
    /// "reopen" them with a second backend, or to make writes fail.
    struct Contents {
        std::map<std::string, PreferenceValue, std::less<>> entries;  ///< committed entries only
        bool refuseWrites = false;  ///< while set, Write, Begin and Commit fail as a full disk would
    };

    MemoryPreferenceBackend();
    explicit MemoryPreferenceBackend(std::shared_ptr<Contents> contents);

    std::vector<std::pair<std::string, PreferenceValue>> LoadAll() override;
    bool Write(std::string_view key, const PreferenceValue& value) override;
    bool Begin() override;
    bool Commit() override;
    void Rollback() override;
    std::string LastError() const override { return lastError; }
    std::string Where() const override { return "memory"; }

private:
    bool Refused();

    std::shared_ptr<Contents> contents;
    std::optional<std::map<std::string, PreferenceValue, std::less<>>> transaction;
    std::string lastError;
};

}  // namespace engine
