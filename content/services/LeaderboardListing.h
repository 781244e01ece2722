#pragma once
// The leaderboard of a save as JSON lines, for `countersteer --leaderboard`.

#include <filesystem>
#include <iosfwd>

namespace content {

/// Writes one line {"rank":1,"player":"...","score":N} per player, best first, to `out`; nothing for a save
/// that does not exist or holds no scores. Returns the process's exit code: 0, or 1 (with the reason on `err`)
/// when the save cannot be read.
int PrintLeaderboard(const std::filesystem::path& savePath, std::ostream& out, std::ostream& err);

}  // namespace content
