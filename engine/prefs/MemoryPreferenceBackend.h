#pragma once
// The preference store's stand-in for unit tests: entries in memory, with a switch that refuses writes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/prefs/PreferenceBackend.h"

namespace engine {

class MemoryPreferenceBackend final : public PreferenceBackend {
public:
    /// What the save file would hold. A test keeps the shared handle to look at the durable entries, to
    /// "reopen" them with a second backend, or to make writes fail.
    struct Contents {
        std::map<std::string, PreferenceValue, std::less<>> entries;  ///< committed entries only
        bool refuseWrites = false;  ///< while set, Write, Begin and Commit fail as a full disk would
        bool refuseReads = false;   ///< while set, LoadAll fails as an unreadable file would
        std::uint64_t version = 0;  ///< counts the changes made durable, as SQLite's data_version does
        /// Keys whose value a real save would hold in a form the game cannot (a 64-bit integer, NULL, a blob),
        /// with the words for it; an entry of the same key stands for the nearest value it reads as.
        std::map<std::string, std::string, std::less<>> damaged;
        struct Aside {
            std::string key;
            std::optional<PreferenceValue> value;  ///< the entry as it was; nothing for a damaged one left out
            std::string found;
        };
        std::vector<Aside> aside;  ///< committed kept-aside values, oldest first
    };

    MemoryPreferenceBackend();
    explicit MemoryPreferenceBackend(std::shared_ptr<Contents> contents);

    std::optional<Entries> LoadAll() override;
    std::vector<DamagedEntry> Damaged() const override;
    std::optional<std::string> KeepAside(std::string_view key, std::string_view found) override;
    bool Write(std::string_view key, const PreferenceValue& value) override;
    bool Begin() override;
    bool Commit() override;
    void Rollback() override;
    bool ChangedElsewhere() override { return seenVersion != contents->version; }
    std::string LastError() const override { return lastError; }
    std::string Where() const override { return "memory"; }

private:
    bool Refused();
    /// Counts one durable change; this backend's own change does not make its entries out of date.
    void Changed();

    std::shared_ptr<Contents> contents;
    std::optional<std::map<std::string, PreferenceValue, std::less<>>> transaction;
    std::vector<Contents::Aside> transactionAside;
    std::string lastError;
    std::uint64_t seenVersion = 0;  ///< the contents' version when this backend last had all of them
};

}  // namespace engine
