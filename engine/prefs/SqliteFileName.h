#pragma once
// The name a save file is handed to SQLite by. SQLite's unix files refuse paths of 512 bytes or more, though
// Linux takes up to 4096; a longer save is reached as "/proc/self/fd/<folder>/<file>" through an open handle of
// its folder, under a VFS that keeps that name as it is instead of resolving it back to the long path.

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class SqliteFileName {
public:
    /// The name for `path` (made absolute); nothing, with the reason in `error`, when a long path's folder cannot
    /// be opened.
    static std::optional<SqliteFileName> For(const std::filesystem::path& path, std::string& error);

    ~SqliteFileName();
    SqliteFileName(SqliteFileName&& other) noexcept;
    SqliteFileName& operator=(SqliteFileName&& other) noexcept;
    SqliteFileName(const SqliteFileName&) = delete;
    SqliteFileName& operator=(const SqliteFileName&) = delete;

    /// What sqlite3_open_v2 is given as the file name.
    const char* Name() const { return name.c_str(); }
    /// The VFS to open it with; nullptr for SQLite's default.
    const char* Vfs() const { return vfs; }

private:
    SqliteFileName(std::string name, const char* vfs, int folder) : name(std::move(name)), vfs(vfs), folder(folder) {}

    std::string name;
    const char* vfs = nullptr;
    int folder = -1;  ///< the long path's folder, held open while the connection uses the name
};

}  // namespace engine
