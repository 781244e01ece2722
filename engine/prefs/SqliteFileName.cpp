#include "engine/prefs/SqliteFileName.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace engine {
namespace {

constexpr const char* kFolderHandleVfs = "countersteer-folder-handle";
constexpr std::string_view kFolderHandles = "/proc/self/fd/";
/// The longest suffix SQLite appends to the save's name for its companion files ("-journal").
constexpr std::size_t kLongestSuffix = 8;

// The unix VFS, except that names through a folder handle stay as they are: the unix one follows the link and
// would give back the long path it cannot open.
int KeepFolderHandleNames(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    const std::string_view text(name);
    if (text.starts_with(kFolderHandles)) {
        if (text.size() >= static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
        std::memcpy(out, name, text.size() + 1);
        return SQLITE_OK;
    }
    sqlite3_vfs* unixVfs = sqlite3_vfs_find("unix");
    return unixVfs->xFullPathname(vfs, name, size, out);
}

// Registered once per process, like SQLite's own VFSes; the unix methods read only the copied fields.
const char* FolderHandleVfs() {
    static const bool registered = [] {
        static sqlite3_vfs vfs = *sqlite3_vfs_find("unix");
        vfs.zName = kFolderHandleVfs;
        vfs.pNext = nullptr;
        vfs.xFullPathname = KeepFolderHandleNames;
        return sqlite3_vfs_register(&vfs, /*makeDflt=*/0) == SQLITE_OK;
    }();
    return registered ? kFolderHandleVfs : nullptr;
}

}  // namespace

std::optional<SqliteFileName> SqliteFileName::For(const std::filesystem::path& path, std::string& error) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    if (absolute.empty()) absolute = path;
    std::string full = absolute.string();
    const sqlite3_vfs* standard = sqlite3_vfs_find(nullptr);
    if (!standard || full.size() + kLongestSuffix < static_cast<std::size_t>(standard->mxPathname))
        return SqliteFileName(std::move(full), nullptr, -1);

    const char* vfs = FolderHandleVfs();
    if (!vfs) {
        error = "its path is longer than SQLite takes and no VFS for long paths could be registered";
        return std::nullopt;
    }
    const int folder = open(absolute.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = "could not open its folder " + absolute.parent_path().string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string name = std::string(kFolderHandles) + std::to_string(folder) + "/" + absolute.filename().string();
    return SqliteFileName(std::move(name), vfs, folder);
}

SqliteFileName::~SqliteFileName() {
    if (folder >= 0) close(folder);
}

SqliteFileName::SqliteFileName(SqliteFileName&& other) noexcept
    : name(std::move(other.name)), vfs(other.vfs), folder(std::exchange(other.folder, -1)) {}

SqliteFileName& SqliteFileName::operator=(SqliteFileName&& other) noexcept {
    if (this != &other) {
        if (folder >= 0) close(folder);
        name = std::move(other.name);
        vfs = other.vfs;
        folder = std::exchange(other.folder, -1);
    }
    return *this;
}

}  // namespace engine
