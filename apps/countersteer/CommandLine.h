#pragma once
// The game's command-line options.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "kits/multiplayer/ConnectionSettings.h"

namespace app {

struct CommandLine {
    bool headless = false;
    bool bot = false;                 ///< the bot goes through the menu and the autopilot races to the finish
    bool skilled = false;             ///< with --bot: the autopilot drives as a skilled player does
    std::optional<int> track;         ///< build index of the track the bot picks; none: the stored choice
    std::optional<int> scene;         ///< build index of the scene to open instead of the loading scene
    std::filesystem::path prefsPath;  ///< empty: the default save location (an empty --prefs is refused)
    std::uint64_t seed = 1;
    int frames = 120;                 ///< headless: frames to run; with --screenshot: the frame to capture
    std::filesystem::path screenshot;  ///< write frame `frames` as a PNG here and exit
    bool leaderboard = false;          ///< print the save's leaderboard (with --connect: the server's) and exit
    std::optional<multiplayer::ConnectionSettings> connect;  ///< the room server; none: the save's, else this machine
    bool online = false;               ///< with --bot: race through a room instead of offline
    std::string room;                  ///< with --online: the room the bot joins or creates
    int players = 2;                   ///< with --online: the master bot starts once this many are in and ready
    int connectWait = 10;              ///< (s) with --online: how long the bot tries to reach the server
    std::string player;                ///< the desktop profile's name at the first sign-in; empty: the user name
};

/// Parses argv; on --help or an error prints the message (help to `out`, errors to `err`) and gives the exit
/// code to return instead.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& options, std::ostream& out,
                                    std::ostream& err);
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& options);

}  // namespace app
