#pragma once
// Where the preference store keeps its entries: the SQLite save file, or memory inside unit tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

/// One stored value; the alternative it holds is the key's kind (int, float or text).
using PreferenceValue = std::variant<std::int32_t, float, std::string>;

/// A stored entry the game cannot hold as it is (a number beyond 32 bits, NULL, a blob): read as its nearest
/// value when it has one, left out otherwise, and kept aside before anything is written over it.
struct DamagedEntry {
    std::string key;
    std::string found;  ///< what the save holds, in words for log lines ("the integer 2147483648")
};

class PreferenceBackend {
public:
    virtual ~PreferenceBackend() = default;

    using Entries = std::vector<std::pair<std::string, PreferenceValue>>;

    /// Every entry held: read when the store takes the backend over, and again inside a batch when another
    /// connection changed them. Nothing, with the reason in LastError, when they could not be read.
    virtual std::optional<Entries> LoadAll() = 0;
    /// The damaged entries the last successful LoadAll found; they stay in the save as they are.
    virtual std::vector<DamagedEntry> Damaged() const { return {}; }
    /// Copies the key's value, exactly as the save holds it, to the save's kept-aside values, so that a write
    /// over a value the game could not read loses nothing. Called inside the transaction of that write. Gives
    /// where the copy went, for the log line; nothing, with the reason in LastError, when it could not be kept.
    virtual std::optional<std::string> KeepAside(std::string_view key, std::string_view found) = 0;
    /// Stores one entry, replacing the key's earlier value of any kind. Outside a transaction the entry is
    /// durable when this returns true; inside one it becomes durable with the Commit.
    virtual bool Write(std::string_view key, const PreferenceValue& value) = 0;

    /// A transaction makes all of its writes durable at Commit, or none of them.
    virtual bool Begin() = 0;
    virtual bool Commit() = 0;
    /// Drops the open transaction's writes; harmless when none is open.
    virtual void Rollback() = 0;

    /// True when another connection (a second game process on the same save, the sqlite3 tool) committed since
    /// this one last loaded the entries, so what the store holds in memory may be out of date. Asked right after
    /// Begin: the transaction's lock keeps the answer true until it ends.
    virtual bool ChangedElsewhere() { return false; }

    /// Why the last failed call failed, for the store's log line.
    virtual std::string LastError() const = 0;
    /// Where the entries live ("memory", or the save file's path), for log lines.
    virtual std::string Where() const = 0;
};

}  // namespace engine
