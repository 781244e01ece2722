#pragma once
// The engine's persistent key-value store of ints, floats and texts: a static facade, reachable from anywhere like
// a platform facility, over one open backend (the SQLite save file in the game, memory in unit tests). Each
// runtime has its own store; the facade acts on the current runtime's.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/prefs/PreferenceBackend.h"

namespace engine {

class PreferenceStore {
public:
    /// Opens the save file at path (folders and file are created as needed); false, with the reason logged, when
    /// it cannot be used. Closes whatever was open before.
    static bool Open(const std::filesystem::path& path);
    /// Takes over a backend (a unit test's memory stand-in, or a save opened with special options); nullptr
    /// closes the store.
    static void UseBackend(std::unique_ptr<PreferenceBackend> backend);
    /// Drops the backend; an unfinished batch is rolled back. Reads then give defaults and writes fail loudly.
    static void Close();
    static bool IsOpen();
    /// Why the open save last refused a write, a batch or a read ("no save is open" without one), in words for
    /// the player: the log has the full line.
    static std::string LastError();
    /// $XDG_DATA_HOME/countersteer/prefs.sqlite, or ~/.local/share/countersteer/prefs.sqlite when XDG_DATA_HOME
    /// is unset, empty or not absolute.
    static std::filesystem::path DefaultPath();

    /// Writes replace the key's value of any kind and are durable when they return true (inside a batch: when
    /// the batch commits). A refused write returns false, logs an error and leaves what reads see unchanged.
    static bool SetInt(std::string_view key, std::int32_t value);
    static bool SetFloat(std::string_view key, float value);
    static bool SetString(std::string_view key, std::string_view value);

    /// Reads give the default when the key is absent. A value of another kind is read when it converts: a
    /// whole-numbered float or a text holding a whole number as an int, an int or a text holding a number as a
    /// float. One beyond the kind's range reads as its nearest value (with a warning); one that does not convert
    /// at all (a fraction for an int, a number for a text) reads as the default (with a warning).
    ///
    /// A write never replaces a value that no read gave back as it is (damaged in the file, of another kind
    /// without a lossless conversion, or reported below): it is kept aside in the save first, inside the same
    /// transaction, and the log names where.
    static std::int32_t GetInt(std::string_view key, std::int32_t def = 0);
    static float GetFloat(std::string_view key, float def = 0.0f);
    static std::string GetString(std::string_view key, std::string_view def = {});
    /// True when the key holds a value of any kind.
    static bool HasKey(std::string_view key);
    /// A reader that decodes the key's value further (an encoded array) found it unusable: `found` says how.
    /// The next write over it keeps the value aside first.
    static void ReportUnreadable(std::string_view key, std::string found);

    /// Groups writes into one transaction from construction to Commit (or the end of the scope): all of them are
    /// stored, or none, even when the program dies in between. Reads inside see the batch's writes. A batch opened
    /// inside another joins it; only the outermost one commits.
    ///
    /// The outermost batch takes the save's write lock first (waiting for another process for a while) and, when
    /// another program committed since the store loaded, reloads every entry, so a read-add-write inside a batch
    /// never writes back a value another process has already replaced.
    ///
    /// When a write inside is refused, or the commit fails, the whole batch is rolled back: the write that failed
    /// and every later write in it return false, and reads show the values from before the batch again, so reads
    /// never show a value the file does not hold. Leaving the scope by an exception rolls back too.
    ///
    /// What a batch's writes mean to the rest of the game (an event saying coins changed) is told only once they
    /// are stored: see AfterCommit.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        /// Ends this batch now. True when its writes were stored (for a joined batch: when the outer batch has
        /// not failed so far). Later calls give the same answer.
        bool Commit();

    private:
        void End(bool keep);

        std::uint64_t generation;  ///< the store's open generation; a batch outliving a Close does nothing
        int uncaughtExceptions;
        bool ended = false;
        bool result = false;
    };

    /// Runs `then` once the open batch commits, after its writes are in the file and in reads, in the order
    /// given; a batch that rolls back drops it. Outside a batch it runs at once.
    static void AfterCommit(std::function<void()> then);

private:
    static bool Write(std::string_view key, PreferenceValue value);
    static const PreferenceValue* Find(std::string_view key);
    /// Logs, once for the key until it is written, that a read could not give its value as it is.
    static void TellOnce(std::string_view key, const std::string& what);
};

}  // namespace engine
