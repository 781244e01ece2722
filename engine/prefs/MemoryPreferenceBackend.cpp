/*
 * Keeps preferences in a map that several backends can share, so one can load what another made
 * durable. Writes go straight to that map, or, after Begin, into a private buffer that Commit
 * merges and Rollback drops. A shared version counter, compared with the version last seen, shows
 * when a backend's loaded entries are out of date.
 */
#include "engine/prefs/MemoryPreferenceBackend.h"

namespace engine {

MemoryPreferenceBackend::MemoryPreferenceBackend() : MemoryPreferenceBackend(std::make_shared<Contents>()) {}

MemoryPreferenceBackend::MemoryPreferenceBackend(std::shared_ptr<Contents> shared) : contents(std::move(shared)) {}

std::optional<PreferenceBackend::Entries> MemoryPreferenceBackend::LoadAll() {
    if (contents->refuseReads) {
        lastError = "reads are refused";
        return std::nullopt;
    }
    seenVersion = contents->version;
    return Entries(contents->entries.begin(), contents->entries.end());
}

void MemoryPreferenceBackend::Changed() {
    // Tested before the increment: seen 3 at version 3 moves on to 4, but seen 2 stays 2, so
    // another backend's unread change is still reported.
    const bool upToDate = seenVersion == contents->version;
    ++contents->version;
    if (upToDate) seenVersion = contents->version;
}

bool MemoryPreferenceBackend::Refused() {
    if (!contents->refuseWrites) return false;
    lastError = "writes are refused";
    return true;
}

bool MemoryPreferenceBackend::Write(std::string_view key, const PreferenceValue& value) {
    if (Refused()) return false;
    auto& target = transaction ? *transaction : contents->entries;
    target.insert_or_assign(std::string(key), value);
    if (!transaction) Changed();
    return true;
}

bool MemoryPreferenceBackend::Begin() {
    if (Refused()) return false;
    if (transaction) {
        lastError = "a transaction is already open";
        return false;
    }
    transaction.emplace();
    return true;
}

bool MemoryPreferenceBackend::Commit() {
    if (!transaction) {
        lastError = "no transaction is open";
        return false;
    }
    // A refused commit keeps the transaction open with its writes until Rollback or a later
    // Commit.
    if (Refused()) return false;
    for (auto& [key, value] : *transaction) contents->entries.insert_or_assign(key, std::move(value));
    transaction.reset();
    // The whole batch counts as one change, however many entries it held.
    Changed();
    return true;
}

void MemoryPreferenceBackend::Rollback() { transaction.reset(); }

}  // namespace engine
