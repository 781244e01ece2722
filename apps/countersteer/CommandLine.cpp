#include "apps/countersteer/CommandLine.h"

#include <cstdio>

#include <CLI/CLI.hpp>

namespace app {

std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& out) {
    CLI::App cli{"Countersteer: a car drift game"};
    cli.add_flag("--headless", out.headless, "Run without window or sound, stepping a fixed 60 frames per second");
    cli.add_flag("--bot", out.bot, "Let the autopilot race from the loading scene to the finish and print the result");
    cli.add_option("--track", out.track, "Build index of the track the bot races on (2 and up)")->check(CLI::Range(2, 99));
    cli.add_option("--prefs", out.prefsPath, "Save file to use (default: $XDG_DATA_HOME/countersteer/prefs.sqlite)");
    cli.add_option("--seed", out.seed, "Random seed; the same seed replays the same headless run");
    cli.add_option("--frames", out.frames, "Headless: frames to run before exiting; with --screenshot: the frame to capture")
        ->check(CLI::PositiveNumber);
    cli.add_option("--screenshot", out.screenshot, "Render, write frame --frames as a PNG file here, and exit");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return cli.exit(error);
    }
    if (!out.screenshot.empty() && out.headless) {
        std::fprintf(stderr, "--screenshot renders, so it cannot be combined with --headless\n");
        return 2;
    }
    return std::nullopt;
}

}  // namespace app
