#pragma once
// The leaderboard of a save, or the shared one of a room server, as JSON lines, for `countersteer --leaderboard`.

#include <filesystem>
#include <iosfwd>

#include "kits/multiplayer/ConnectionSettings.h"

namespace content {

/// Writes one line {"rank":1,"player":"...","score":N} per player, best first, to `out`; nothing for a save
/// that does not exist or holds no scores. Returns the process's exit code: 0, or 1 (with the reason on `err`)
/// when the save cannot be read.
int PrintLeaderboard(const std::filesystem::path& savePath, std::ostream& out, std::ostream& err);

/// (s, real time) the shared listing waits for the server to connect and answer.
inline constexpr double kSharedListingTimeout = 3.0;

/// The same lines for the room server's shared board (its best Limits::kLeaderboardRows players). Returns 0, or
/// 1 (with the reason on `err`) when the server cannot be reached within kSharedListingTimeout or keeps no
/// leaderboard.
int PrintSharedLeaderboard(const multiplayer::ConnectionSettings& server, std::ostream& out, std::ostream& err);

}  // namespace content
