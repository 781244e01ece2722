#pragma once
// The game's command-line options.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

struct CommandLine {
    bool headless = false;
    bool bot = false;                 ///< the autopilot drives a race from the loading scene to the finish
    int track = 2;                    ///< build index of the track the bot races on
    std::filesystem::path prefsPath;  ///< empty: the default save location (an empty --prefs is refused)
    std::uint64_t seed = 1;
    int frames = 120;                 ///< headless: frames to run; with --screenshot: the frame to capture
    std::filesystem::path screenshot;  ///< write frame `frames` as a PNG here and exit
    bool leaderboard = false;          ///< print the save's leaderboard as JSON lines and exit
};

/// Parses argv; on --help or an error prints the message (help to `out`, errors to `err`) and gives the exit
/// code to return instead.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& options, std::ostream& out,
                                    std::ostream& err);
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& options);

}  // namespace app
