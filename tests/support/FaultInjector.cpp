// Preloaded into a game process by the save's crash and failure tests (LD_PRELOAD), so the real game, its real
// SQLite and the real file system take part. It counts the writes, syncs and truncations of the save's files
// (the save, its -wal, -shm and -journal) and, at a chosen one, acts:
//   CS_FAULT_PATH    the save's path; only its files count
//   CS_FAULT_MODE    count (report only), kill (the process dies at the event; a write is cut in half first),
//                    enospc or eio (that event and every later write fails as a full or failing disk would)
//   CS_FAULT_AT      the event, counted from 1
//   CS_FAULT_FILE    only events on this one of the files count: "-wal", "-shm", "-journal" ("" the save itself)
//   CS_FAULT_REPORT  a file that gets one line per event seen ("write <file>", "sync <file>", "truncate <file>")
// Built without the sanitizers: it only forwards calls and must not stand between them and the game.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum class Mode { Off, Count, Kill, NoSpace, IoError };

struct Settings {
    Mode mode = Mode::Off;
    std::string path;
    long at = 0;
    int report = -1;
    bool oneFile = false;
    std::string file;  ///< the suffix of the one file that counts, when oneFile
};

const Settings& Configured() {
    static const Settings settings = [] {
        Settings s;
        const char* path = std::getenv("CS_FAULT_PATH");
        const char* mode = std::getenv("CS_FAULT_MODE");
        if (!path || !mode) return s;
        s.path = path;
        const std::string_view m(mode);
        s.mode = m == "count" ? Mode::Count : m == "kill" ? Mode::Kill : m == "enospc" ? Mode::NoSpace
                                                      : m == "eio"                      ? Mode::IoError
                                                                                        : Mode::Off;
        if (const char* at = std::getenv("CS_FAULT_AT")) s.at = std::strtol(at, nullptr, 10);
        if (const char* file = std::getenv("CS_FAULT_FILE")) {
            s.oneFile = true;
            s.file = file;
        }
        if (const char* report = std::getenv("CS_FAULT_REPORT"))
            s.report = open(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        return s;
    }();
    return settings;
}

std::atomic<long> events{0};

// The save's file an fd belongs to, as a suffix of the save's path ("" for the save itself); nothing otherwise.
bool SaveFile(int fd, std::string& suffix) {
    const Settings& s = Configured();
    if (s.mode == Mode::Off) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    const std::string_view name(target, static_cast<std::size_t>(n));
    if (!name.starts_with(s.path)) return false;
    suffix = std::string(name.substr(s.path.size()));
    if (s.oneFile) return suffix == s.file;
    return suffix.empty() || suffix == "-wal" || suffix == "-shm" || suffix == "-journal";
}

enum class Verdict { Proceed, Fail, CutAndDie, Die };

Verdict Event(int fd, const char* kind, bool isWrite) {
    std::string suffix;
    if (!SaveFile(fd, suffix)) return Verdict::Proceed;
    const Settings& s = Configured();
    const long number = ++events;
    if (s.report >= 0) {
        static const auto plainWrite = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
        const std::string line = std::string(kind) + " save" + suffix + "\n";
        (void)!plainWrite(s.report, line.data(), line.size());
    }
    switch (s.mode) {
        case Mode::Kill:
            if (number == s.at) return isWrite ? Verdict::CutAndDie : Verdict::Die;
            return Verdict::Proceed;
        case Mode::NoSpace:
        case Mode::IoError:
            if (number >= s.at && isWrite) {
                errno = s.mode == Mode::NoSpace ? ENOSPC : EIO;
                return Verdict::Fail;
            }
            if (number >= s.at && s.mode == Mode::IoError) {
                errno = EIO;
                return Verdict::Fail;
            }
            return Verdict::Proceed;
        default: return Verdict::Proceed;
    }
}

[[noreturn]] void Die() {
    kill(getpid(), SIGKILL);
    _exit(137);
}

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    switch (Event(fd, "write", true)) {
        case Verdict::Fail: return -1;
        case Verdict::CutAndDie: next(fd, bytes, count / 2, offset); Die();
        case Verdict::Die: Die();
        default: return next(fd, bytes, count, offset);
    }
}

ssize_t write(int fd, const void* bytes, size_t count) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    switch (Event(fd, "write", true)) {
        case Verdict::Fail: return -1;
        case Verdict::CutAndDie: next(fd, bytes, count / 2); Die();
        case Verdict::Die: Die();
        default: return next(fd, bytes, count);
    }
}

int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    switch (Event(fd, "sync", false)) {
        case Verdict::Fail: return -1;
        case Verdict::CutAndDie:
        case Verdict::Die: Die();
        default: return next(fd);
    }
}

int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    switch (Event(fd, "sync", false)) {
        case Verdict::Fail: return -1;
        case Verdict::CutAndDie:
        case Verdict::Die: Die();
        default: return next(fd);
    }
}

int ftruncate64(int fd, off_t length) {
    static const auto next = Next<int (*)(int, off_t)>("ftruncate64");
    switch (Event(fd, "truncate", false)) {
        case Verdict::Fail: return -1;
        case Verdict::CutAndDie:
        case Verdict::Die: Die();
        default: return next(fd, length);
    }
}

}  // extern "C"
