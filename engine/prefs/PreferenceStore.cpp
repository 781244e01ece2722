#include "engine/prefs/PreferenceStore.h"

#include <cstdlib>
#include <exception>
#include <optional>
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

// Reads are served from a mirror of the file loaded at open; it changes only after the backend stored a
// write, so it never shows a value the file does not hold.
struct StoreState {
    std::unique_ptr<PreferenceBackend> backend;
    Entries mirror;
    Entries pending;  ///< writes of the open batch, stored in its transaction but not committed yet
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
    return true;
}

void FailBatch(StoreState& state) {
    state.batchFailed = true;
    state.pending.clear();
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
    if (!state.backend->Write(key, value)) {
        Log::Error(kTag, "Could not store " + std::string(key) + " in " + state.backend->Where() + ": " +
                             state.backend->LastError() + (inBatch ? "; its whole batch is rolled back" : ""));
        if (inBatch) FailBatch(state);
        return false;
    }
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

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t def) {
    const PreferenceValue* value = Find(key);
    const auto* number = value ? std::get_if<std::int32_t>(value) : nullptr;
    return number ? *number : def;
}

float PreferenceStore::GetFloat(std::string_view key, float def) {
    const PreferenceValue* value = Find(key);
    const auto* real = value ? std::get_if<float>(value) : nullptr;
    return real ? *real : def;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) {
    const PreferenceValue* value = Find(key);
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string(def);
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
        return;
    }
    if (!state.backend->Commit()) {
        Log::Error(kTag, "Could not commit a batch of " + std::to_string(state.pending.size()) + " writes to " +
                             state.backend->Where() + ": " + state.backend->LastError() + "; none of them were stored");
        FailBatch(state);
        state.batchFailed = false;
        return;
    }
    for (auto& [key, value] : state.pending) state.mirror.insert_or_assign(key, std::move(value));
    state.pending.clear();
    result = true;
}

}  // namespace engine
