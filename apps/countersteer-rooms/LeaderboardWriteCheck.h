#pragma once
// Whether the room server can change its shared leaderboard's file: it must know before it listens, since a
// server that acknowledges scores it cannot keep is worse than none.

#include <filesystem>
#include <optional>
#include <string>

/// Why changes to the SQLite file at `path` (which exists) would be refused; nothing when they would be taken.
/// Tries a change and rolls it back, so the file, its journal and its folder all have their say.
std::optional<std::string> WhyLeaderboardCannotBeWritten(const std::filesystem::path& path);
