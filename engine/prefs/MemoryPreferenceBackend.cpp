/*
 * Keeps preferences in a Contents object that several backends can share. A write goes straight
 * into it or, between Begin and Commit, into a private map that other holders can't see and
 * LoadAll leaves out. Changes to the store raise its version, and seenVersion holds the one this
 * backend has caught up with.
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

std::vector<DamagedEntry> MemoryPreferenceBackend::Damaged() const {
    std::vector<DamagedEntry> damaged;
    for (const auto& [key, found] : contents->damaged) damaged.push_back({key, found});
    return damaged;
}

std::optional<std::string> MemoryPreferenceBackend::KeepAside(std::string_view key, std::string_view found) {
    if (Refused()) return std::nullopt;
    Contents::Aside aside{std::string(key), std::nullopt, std::string(found)};
    // Looks only at the committed entries, so a value written earlier in the open transaction is
    // not the one kept; without an entry the value stays nullopt.
    if (auto it = contents->entries.find(key); it != contents->entries.end()) aside.value = it->second;
    if (!transaction) {
        contents->aside.push_back(std::move(aside));
        Changed();
    } else {
        transactionAside.push_back(std::move(aside));
    }
    // Pending asides count too: with 2 stored and 1 pending, the newest is number 3.
    return "kept-aside value " + std::to_string(contents->aside.size() + transactionAside.size()) + " in memory";
}

void MemoryPreferenceBackend::Changed() {
    // Compared before the increment so that another holder's unseen change stays noticeable: seen
    // 3 of 3 becomes 4 of 4, but seen 3 of 5 becomes 3 of 6.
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
    // The damaged mark must outlive a rollback, so Commit clears it instead.
    if (transaction) return true;
    if (auto it = contents->damaged.find(key); it != contents->damaged.end()) contents->damaged.erase(it);
    Changed();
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
    // A refused commit leaves the transaction open, to be retried or rolled back.
    if (Refused()) return false;
    for (auto& aside : transactionAside) contents->aside.push_back(std::move(aside));
    transactionAside.clear();
    for (auto& [key, value] : *transaction) {
        if (auto it = contents->damaged.find(key); it != contents->damaged.end()) contents->damaged.erase(it);
        contents->entries.insert_or_assign(key, std::move(value));
    }
    transaction.reset();
    // The whole batch counts as one version step, even when it is empty.
    Changed();
    return true;
}

void MemoryPreferenceBackend::Rollback() {
    transaction.reset();
    transactionAside.clear();
}

}  // namespace engine
