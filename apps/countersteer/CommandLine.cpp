/*
 * Turns argv into a CommandLine, or into the exit code the program should end with. The helpers at
 * the top judge one option's text at a time: CLI11 runs them while it parses, and a non-empty
 * string from one of them is the refusal shown to the user. ParseCommandLine binds each option to
 * a field of the caller's struct, parses, and only then applies the rules that span several
 * options, since those need every value in place. Those rules write one line to the error stream
 * and give exit code 2.
 */
#include "apps/countersteer/CommandLine.h"

#include <charconv>
#include <iostream>
#include <limits>

#include <CLI/CLI.hpp>

#include "kits/multiplayer/Protocol.h"

namespace app {
namespace {

// A whole decimal number within [low, high], written as digits only: no sign, no spaces, nothing after it.
template <class Number>
std::optional<Number> WholeNumber(const std::string& text, Number low, Number high) {
    // The empty test must come first, because front() on an empty string is undefined. The digit
    // test keeps out a leading minus, which from_chars would accept for a signed Number.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Three separate failures meet here: a value too big for Number (18446744073709551616 for 64
    // bits) sets error, "12x" parses as 12 but leaves end at the x, and a clean number may still
    // lie outside the limits.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

// CLI11 prints these after the option's name; its own range wording prints the double limits in full.
CLI::Validator WholeNumberFrom(std::uint64_t low, std::uint64_t high) {
    // The limits are captured by value because the validator is called during parsing, long after
    // this function has returned.
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            if (WholeNumber<std::uint64_t>(text, low, high)) return {};
            return "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not \"" +
                   text + "\"";
        },
        "");
}

// The verdict is the protocol's alone; the message restates its rule in words, so a change to
// IsValidName needs a matching change here.
const CLI::Validator kIsAName(
    [](std::string& text) -> std::string {
        return multiplayer::IsValidName(text) ? "" : "must be 1 to 32 bytes of text without control characters";
    },
    "");

// An empty path in CommandLine stands for the default save, so without this check an empty
// argument would quietly open that one.
const CLI::Validator kNamesAFile(
    [](std::string& text) -> std::string {
        return text.empty() ? "must name a save file; leave the option out to use the default save" : "";
    },
    "");

}  // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& options, std::ostream& out,
                                    std::ostream& err) {
    // The frame count is stored in an int, so its largest value is the upper limit: with a 32-bit
    // int, 3000000000 is refused by the check with a readable range.
    constexpr auto kMaxFrames = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    CLI::App cli{"Countersteer: a car drift game"};
    cli.add_flag("--headless", options.headless, "Run without window or sound, stepping a fixed 60 frames per second");
    cli.add_flag("--bot", options.bot,
                 "Let the bot choose the car and the track in the menu, race them with the autopilot and print the result");
    cli.add_flag("--skilled", options.skilled,
                 "With --bot: drive as a skilled player does, linking the bends' slides into long combos");
    cli.add_option("--track", options.track, "Build index of the track the bot picks (2 and up; default: the stored one)")
        ->check(WholeNumberFrom(2, 99));
    cli.add_option("--scene", options.scene, "Open the scene with this build index directly (0 loading, 1 menu, 2 and up tracks)")
        ->check(WholeNumberFrom(0, 99));
    cli.add_option("--prefs", options.prefsPath, "Save file to use (default: $XDG_DATA_HOME/countersteer/prefs.sqlite)")
        ->check(kNamesAFile);
    cli.add_option("--seed", options.seed, "Random seed; the same seed replays the same headless run")
        ->check(WholeNumberFrom(0, std::numeric_limits<std::uint64_t>::max()));
    cli.add_option("--frames", options.frames, "Headless: frames to run before exiting; with --screenshot: the frame to capture")
        ->check(WholeNumberFrom(1, kMaxFrames));
    cli.add_option("--screenshot", options.screenshot, "Render, write frame --frames as a PNG file here, and exit");
    cli.add_flag("--leaderboard", options.leaderboard,
                 "Print the save's leaderboard as JSON lines, best first, and exit; with --connect, the room server's "
                 "shared leaderboard instead (exit code 1 when the server cannot be reached)");
    // Holds the raw text until parsing is over. CLI11 keeps a reference to it, so it has to live
    // as long as the parse call.
    std::string connect;
    cli.add_option("--connect", connect, "Room server as HOST:PORT, HOST or :PORT (default: the saved one, else this machine)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return multiplayer::ConnectionSettings::Parse(text) ? "" : "must be HOST:PORT with a port from 1 to 65535";
            },
            ""));
    cli.add_flag("--online", options.online, "With --bot: log in to the room server and race the room's other players");
    // The server takes room names by the rules of the protocol's names.
    CLI::Option* room =
        cli.add_option("--room", options.room, "With --online: the room to join, or to create when there is none")
            ->check(kIsAName);
    CLI::Option* players =
        cli.add_option("--players", options.players, "With --online: how many players the room's master waits for (2 to 8)")
            ->check(WholeNumberFrom(2, 8));
    CLI::Option* connectWait =
        cli.add_option("--connect-wait", options.connectWait,
                       "With --online: seconds the bot tries to reach the room server before it gives up with exit "
                       "code 4 (1 to 3600, default 10)")
            ->check(WholeNumberFrom(1, 3600));
    cli.add_option("--player", options.player,
                   "Name of the desktop profile made when this save first signs in (default: the user name); the "
                   "shared leaderboard shows the player by it")
        ->check(kIsAName);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 also reports --help by throwing, so this path serves both cases: help goes to out
        // with code 0, errors to err with a non-zero code.
        return cli.exit(error, out, err);
    }
    // The same Parse has already accepted this text in the option's check. Without --connect the
    // field stays unset, which callers read as "use the saved server".
    if (!connect.empty()) options.connect = multiplayer::ConnectionSettings::Parse(connect);
    if (options.online && !options.bot) {
        err << "--online races the bot through a room, so it needs --bot\n";
        return 2;
    }
    // count() asks whether the option was typed, not what it holds, so "--players 2" without
    // --online is refused even though 2 is the default. --connect is not in the list because
    // --leaderboard uses it too.
    for (const CLI::Option* onlineOnly : {room, players, connectWait})
        if (onlineOnly->count() > 0 && !options.online) {
            err << onlineOnly->get_name() << " is for the online bot, so it needs --online\n";
            return 2;
        }
    if (options.online && options.room.empty()) {
        err << "--online needs --room NAME\n";
        return 2;
    }
    if (!options.screenshot.empty() && options.headless) {
        err << "--screenshot renders, so it cannot be combined with --headless\n";
        return 2;
    }
    // No value means carry on; a caller must test for presence, since a present 0 (after --help)
    // still means exit.
    return std::nullopt;
}

std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& options) {
    return ParseCommandLine(argc, argv, options, std::cout, std::cerr);
}

}  // namespace app
