#include "engine/prefs/PreferenceStore.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>
#include <unordered_map>

#include <pwd.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/prefs/SqlitePreferenceBackend.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "prefs";

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using Entries = std::unordered_map<std::string, PreferenceValue, KeyHash, std::equal_to<>>;
/// Key to what the save holds there, in words.
using Damage = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

/// A value read as another kind: the nearest value, and whether it is exactly what the save holds.
template <class T>
struct Reading {
    T value;
    bool exact;
};

// The shortest text that reads back as the same float.
std::string Shortest(float real) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, real).ptr;
    return std::string(text, end);
}

std::string Describe(const PreferenceValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) return "the int " + std::to_string(*number);
    if (const auto* real = std::get_if<float>(&value)) return "the float " + Shortest(*real);
    const std::string& text = std::get<std::string>(value);
    constexpr std::size_t kShown = 40;
    return "the text '" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "'";
}

Reading<std::int32_t> Nearest(long double whole) {
    constexpr auto kLow = std::numeric_limits<std::int32_t>::min();
    constexpr auto kHigh = std::numeric_limits<std::int32_t>::max();
    if (whole < kLow) return {kLow, false};
    if (whole > kHigh) return {kHigh, false};
    return {static_cast<std::int32_t>(whole), true};
}

std::optional<Reading<std::int32_t>> AsInt(const PreferenceValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) return Reading<std::int32_t>{*number, true};
    if (const auto* real = std::get_if<float>(&value)) {
        if (!std::isfinite(*real) || std::trunc(*real) != *real) return std::nullopt;
        return Nearest(*real);
    }
    // Only a plain whole number, all of the text: "5000" or "-12", not " 5000", "+5", "5e3" or "5000 coins"
    // (from_chars takes no space or plus sign and stops at anything but a digit).
    const std::string& text = std::get<std::string>(value);
    const char* end = text.data() + text.size();
    long long whole = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, whole);
    if (stop != end) return std::nullopt;
    if (error == std::errc::result_out_of_range) return Nearest(text[0] == '-' ? -1e30L : 1e30L);
    if (error != std::errc()) return std::nullopt;  // the empty text
    return Nearest(static_cast<long double>(whole));
}

std::optional<Reading<float>> AsFloat(const PreferenceValue& value) {
    if (const auto* real = std::get_if<float>(&value)) return Reading<float>{*real, true};
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        const auto nearest = static_cast<float>(*number);
        return Reading<float>{nearest, static_cast<double>(nearest) == static_cast<double>(*number)};
    }
    const std::string& text = std::get<std::string>(value);
    float real = 0.0f;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, real);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return Reading<float>{real, true};
}

// Whether a read of the incoming value's kind gives the stored value back exactly: when it does not, a write of
// `incoming` must keep the stored value aside first.
bool ReadsAs(const PreferenceValue& stored, const PreferenceValue& incoming) {
    if (std::holds_alternative<std::int32_t>(incoming)) {
        const auto reading = AsInt(stored);
        return reading && reading->exact;
    }
    if (std::holds_alternative<float>(incoming)) {
        const auto reading = AsFloat(stored);
        return reading && reading->exact;
    }
    return std::holds_alternative<std::string>(stored);
}

// Reads are served from a mirror of the file loaded at open; it changes only after the backend stored a
// write, so it never shows a value the file does not hold.
struct StoreState {
    std::unique_ptr<PreferenceBackend> backend;
    Entries mirror;
    Entries pending;  ///< writes of the open batch, stored in its transaction but not committed yet
    Damage damaged;   ///< values no read gives back as they are; kept aside before they are written over
    std::set<std::string, std::less<>> told;  ///< keys whose unusual read has been logged
    std::vector<std::function<void()>> afterCommit;  ///< what waits for the open batch to be stored
    int batchDepth = 0;
    bool batchFailed = false;
    std::uint64_t generation = 0;
};

// Each runtime has its own save open (a room server and its clients may share a process).
RuntimeLocal<StoreState> store;

StoreState& State() { return *store; }

// Replaces the mirror with what the backend holds now; false (mirror untouched) when it could not be read.
bool LoadMirror(StoreState& state, PreferenceBackend& backend) {
    std::optional<PreferenceBackend::Entries> entries = backend.LoadAll();
    if (!entries) return false;
    state.mirror.clear();
    for (auto& [key, value] : *entries) state.mirror.insert_or_assign(std::move(key), std::move(value));
    state.damaged.clear();
    for (DamagedEntry& entry : backend.Damaged())
        state.damaged.insert_or_assign(std::move(entry.key), std::move(entry.found));
    state.told.clear();
    return true;
}

// The stored value under key, in words, when a write of `incoming` must keep it aside first.
std::optional<std::string> MustKeepAside(const StoreState& state, std::string_view key,
                                         const PreferenceValue& incoming) {
    if (state.pending.contains(key)) return std::nullopt;  // the file's value was already replaced in this batch
    if (auto it = state.mirror.find(key); it != state.mirror.end() && !ReadsAs(it->second, incoming))
        return Describe(it->second);
    if (auto it = state.damaged.find(key); it != state.damaged.end()) return it->second;
    return std::nullopt;
}

// The key's value is the game's own from now on.
void Replaced(StoreState& state, std::string_view key) {
    if (auto it = state.damaged.find(key); it != state.damaged.end()) state.damaged.erase(it);
    if (auto it = state.told.find(key); it != state.told.end()) state.told.erase(it);
}

void FailBatch(StoreState& state) {
    state.batchFailed = true;
    state.pending.clear();
    state.afterCommit.clear();
    if (state.backend) state.backend->Rollback();
}

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
    return ".";
}

}  // namespace

bool PreferenceStore::Open(const std::filesystem::path& path) {
    Close();  // the old connection must not hold the file while it may be checked or moved aside
    std::unique_ptr<SqlitePreferenceBackend> backend = SqlitePreferenceBackend::Open(path);
    if (!backend) return false;
    UseBackend(std::move(backend));
    Log::Info(kTag, "Opened the save file " + path.string() + " (" + std::to_string(State().mirror.size()) + " keys)");
    return true;
}

void PreferenceStore::UseBackend(std::unique_ptr<PreferenceBackend> backend) {
    Close();
    if (!backend) return;
    StoreState& state = State();
    if (!LoadMirror(state, *backend))
        Log::Error(kTag, "Could not read the entries of " + backend->Where() + ": " + backend->LastError() +
                             "; reads give defaults until a batch reads them again");
    state.backend = std::move(backend);
}

void PreferenceStore::Close() {
    StoreState& state = State();
    if (state.batchDepth > 0 && state.backend)
        Log::Error(kTag, "The preference store was closed inside a batch; the batch's " +
                             std::to_string(state.pending.size()) + " writes are dropped");
    if (state.batchDepth > 0) FailBatch(state);
    state.backend.reset();
    state.mirror.clear();
    state.pending.clear();
    state.damaged.clear();
    state.told.clear();
    state.batchDepth = 0;
    state.batchFailed = false;
    ++state.generation;
}

bool PreferenceStore::IsOpen() { return State().backend != nullptr; }

std::string PreferenceStore::LastError() {
    const StoreState& state = State();
    return state.backend ? state.backend->LastError() : std::string("no save is open");
}

std::filesystem::path PreferenceStore::DefaultPath() {
    std::filesystem::path base;
    // The XDG base-directory rules ignore an empty or relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        base = xdg;
    else
        base = HomeFolder() / ".local" / "share";
    return base / "countersteer" / "prefs.sqlite";
}

bool PreferenceStore::Write(std::string_view key, PreferenceValue value) {
    StoreState& state = State();
    if (!state.backend) {
        // A write before Open is a programmer error; it must be seen, but the game goes on.
        Log::Error(kTag, "No preference store is open; the write of " + std::string(key) + " is lost");
        return false;
    }
    const bool inBatch = state.batchDepth > 0;
    if (inBatch && state.batchFailed) {
        Log::Error(kTag, "Could not store " + std::string(key) + ": its batch has already failed");
        return false;
    }
    if (const std::optional<std::string> found = MustKeepAside(state, key, value)) {
        if (!inBatch) {
            // The copy and the write must reach the file together: a batch of their own.
            Batch batch;
            if (state.batchFailed) return false;  // the batch said why
            const bool stored = Write(key, std::move(value));
            return batch.Commit() && stored;
        }
        const std::optional<std::string> where = state.backend->KeepAside(key, *found);
        if (!where) {
            Log::Error(kTag, "Could not keep " + std::string(key) + " (" + *found + ") aside in " +
                                 state.backend->Where() + ": " + state.backend->LastError() +
                                 "; it is not written over, and its whole batch is rolled back");
            FailBatch(state);
            return false;
        }
        Log::Warning(kTag, "Kept the stored " + std::string(key) + " (" + *found + ") aside as " + *where +
                               " before writing over it");
    }
    if (!state.backend->Write(key, value)) {
        Log::Error(kTag, "Could not store " + std::string(key) + " in " + state.backend->Where() + ": " +
                             state.backend->LastError() + (inBatch ? "; its whole batch is rolled back" : ""));
        if (inBatch) FailBatch(state);
        return false;
    }
    if (!inBatch) Replaced(state, key);
    Entries& target = inBatch ? state.pending : state.mirror;
    if (auto it = target.find(key); it != target.end())
        it->second = std::move(value);
    else
        target.emplace(std::string(key), std::move(value));
    return true;
}

const PreferenceValue* PreferenceStore::Find(std::string_view key) {
    StoreState& state = State();
    if (!state.pending.empty())
        if (auto it = state.pending.find(key); it != state.pending.end()) return &it->second;
    if (auto it = state.mirror.find(key); it != state.mirror.end()) return &it->second;
    return nullptr;
}

bool PreferenceStore::SetInt(std::string_view key, std::int32_t value) { return Write(key, value); }
bool PreferenceStore::SetFloat(std::string_view key, float value) { return Write(key, value); }
bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    return Write(key, std::string(value));
}

void PreferenceStore::TellOnce(std::string_view key, const std::string& what) {
    StoreState& state = State();
    if (state.told.contains(key)) return;
    state.told.emplace(key);
    Log::Warning(kTag, "The stored " + std::string(key) + " " + what);
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t def) {
    const PreferenceValue* value = Find(key);
    if (!value) return def;
    const std::optional<Reading<std::int32_t>> reading = AsInt(*value);
    if (!reading) {
        TellOnce(key, "is " + Describe(*value) + ", not a whole number; it reads as " + std::to_string(def));
        return def;
    }
    if (!reading->exact)
        TellOnce(key, "is " + Describe(*value) + ", beyond the range of an int; it reads as " +
                          std::to_string(reading->value));
    return reading->value;
}

float PreferenceStore::GetFloat(std::string_view key, float def) {
    const PreferenceValue* value = Find(key);
    if (!value) return def;
    const std::optional<Reading<float>> reading = AsFloat(*value);
    if (!reading) {
        TellOnce(key, "is " + Describe(*value) + ", not a number; it reads as " + Shortest(def));
        return def;
    }
    if (!reading->exact)
        TellOnce(key, "is " + Describe(*value) + ", which a float cannot hold exactly; it reads as " +
                          Shortest(reading->value));
    return reading->value;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) {
    const PreferenceValue* value = Find(key);
    if (!value) return std::string(def);
    if (const auto* text = std::get_if<std::string>(value)) return *text;
    TellOnce(key, "is " + Describe(*value) + ", not a text; it reads as '" + std::string(def) + "'");
    return std::string(def);
}

void PreferenceStore::ReportUnreadable(std::string_view key, std::string found) {
    StoreState& state = State();
    if (state.pending.contains(key) || !state.mirror.contains(key)) return;
    state.damaged.insert_or_assign(std::string(key), std::move(found));
}

bool PreferenceStore::HasKey(std::string_view key) { return Find(key) != nullptr; }

PreferenceStore::Batch::Batch() : generation(State().generation), uncaughtExceptions(std::uncaught_exceptions()) {
    StoreState& state = State();
    if (state.batchDepth++ > 0) return;
    state.batchFailed = false;
    if (!state.backend) return;
    if (!state.backend->Begin()) {
        Log::Error(kTag, "Could not start a batch of writes in " + state.backend->Where() + ": " +
                             state.backend->LastError());
        state.batchFailed = true;
        return;
    }
    // A batch reads, adds and writes back (coins, lifetime points); another process on the same save may have
    // committed since this one loaded, so the batch starts from the file as its lock now holds it.
    if (state.backend->ChangedElsewhere()) {
        if (!LoadMirror(state, *state.backend)) {
            Log::Error(kTag, "Could not read the changes another program made to " + state.backend->Where() + ": " +
                                 state.backend->LastError() + "; the batch is refused");
            FailBatch(state);
            return;
        }
        Log::Info(kTag, "Reloaded " + state.backend->Where() + " (" + std::to_string(state.mirror.size()) +
                            " keys): another connection changed it since it was loaded");
    }
}

PreferenceStore::Batch::~Batch() {
    if (!ended) End(std::uncaught_exceptions() <= uncaughtExceptions);
}

bool PreferenceStore::Batch::Commit() {
    if (!ended) End(true);
    return result;
}

void PreferenceStore::Batch::End(bool keep) {
    ended = true;
    StoreState& state = State();
    if (generation != state.generation) return;  // the store was closed under the batch; Close said so
    if (!keep && !state.batchFailed) {
        Log::Error(kTag, "A batch of preference writes was left by an exception; it is rolled back");
        FailBatch(state);
    }
    if (--state.batchDepth > 0) {
        result = !state.batchFailed;
        return;
    }
    result = false;
    if (state.batchFailed || !state.backend) {
        state.batchFailed = false;
        state.afterCommit.clear();
        return;
    }
    if (!state.backend->Commit()) {
        Log::Error(kTag, "Could not commit a batch of " + std::to_string(state.pending.size()) + " writes to " +
                             state.backend->Where() + ": " + state.backend->LastError() + "; none of them were stored");
        FailBatch(state);
        state.batchFailed = false;
        return;
    }
    for (auto& [key, value] : state.pending) {
        Replaced(state, key);
        state.mirror.insert_or_assign(key, std::move(value));
    }
    state.pending.clear();
    result = true;
    // Taken out first: what runs may open a batch of its own.
    for (const std::function<void()>& then : std::exchange(state.afterCommit, {})) then();
}

void PreferenceStore::AfterCommit(std::function<void()> then) {
    StoreState& state = State();
    if (state.batchDepth == 0) {
        then();
        return;
    }
    if (!state.batchFailed) state.afterCommit.push_back(std::move(then));
}

}  // namespace engine
