/*
 * Feeds argument lists to app::ParseCommandLine and checks the exit code, the exact error text and
 * the options that come back. Parse turns a list of strings into argc and argv, catches both
 * output streams and packs the results into an Outcome for the tests to check. An empty exit code
 * means the arguments were accepted; a set one means the program should end. Refusals of a single
 * value sit in the kRefused table and run through a parameterized suite. Options that do not fit
 * together are checked in plain tests, which expect exit code 2 and no help hint.
 */
#include "apps/countersteer/CommandLine.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    std::optional<int> exitCode;
    std::string errors;
    app::CommandLine options;
};

Outcome Parse(std::vector<std::string> args) {
    // The parser gets the program name as argv[0], as from a real shell, so the tests list only
    // the options. This must come before the pointers are taken, because inserting moves the
    // strings.
    args.insert(args.begin(), "countersteer");
    // These pointers borrow from args, which must stay alive and unchanged until the parser
    // returns.
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    Outcome outcome;
    std::ostringstream out, err;
    outcome.exitCode = app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), outcome.options, out, err);
    // Only the error stream is kept; whatever goes to the other one is dropped.
    outcome.errors = err.str();
    return outcome;
}

// Follows the message of each kRefused case. The refused combinations of options further down end
// without it.
constexpr const char* kHelpHint = "\nRun with --help for more information.\n";

// One command line that must be refused. The error holds the message without kHelpHint, which the
// test appends before it compares.
struct RefusedCase {
    std::vector<std::string> args;
    std::string error;  ///< the whole message, as the player sees it
};

// Each refusal names the option and says plainly what it takes.
const RefusedCase kRefused[] = {
    // An empty path would quietly mean the player's own save.
    {{"--prefs", ""}, "--prefs: must name a save file; leave the option out to use the default save"},
    {{"--prefs="}, "--prefs: 1 required TEXT missing"},
    {{"--seed", "-1"}, "--seed: must be a whole number from 0 to 18446744073709551615, not \"-1\""},
    {{"--seed", "18446744073709551616"},
     "--seed: must be a whole number from 0 to 18446744073709551615, not \"18446744073709551616\""},
    {{"--seed", "99999999999999999999999"},
     "--seed: must be a whole number from 0 to 18446744073709551615, not \"99999999999999999999999\""},
    {{"--seed", "1.5"}, "--seed: must be a whole number from 0 to 18446744073709551615, not \"1.5\""},
    {{"--seed", " 7"}, "--seed: must be a whole number from 0 to 18446744073709551615, not \" 7\""},
    {{"--frames", "0"}, "--frames: must be a whole number from 1 to 2147483647, not \"0\""},
    {{"--frames", "-3"}, "--frames: must be a whole number from 1 to 2147483647, not \"-3\""},
    {{"--frames", "2147483648"}, "--frames: must be a whole number from 1 to 2147483647, not \"2147483648\""},
    {{"--frames", "many"}, "--frames: must be a whole number from 1 to 2147483647, not \"many\""},
    {{"--track", "1"}, "--track: must be a whole number from 2 to 99, not \"1\""},
    {{"--track", "100"}, "--track: must be a whole number from 2 to 99, not \"100\""},
    {{"--scene", "-1"}, "--scene: must be a whole number from 0 to 99, not \"-1\""},
    {{"--scene", "100"}, "--scene: must be a whole number from 0 to 99, not \"100\""},
    {{"--connect", "host:0"}, "--connect: must be HOST:PORT with a port from 1 to 65535"},
    {{"--connect", "host:65536"}, "--connect: must be HOST:PORT with a port from 1 to 65535"},
    {{"--connect", "host:port"}, "--connect: must be HOST:PORT with a port from 1 to 65535"},
    {{"--players", "1"}, "--players: must be a whole number from 2 to 8, not \"1\""},
    {{"--players", "9"}, "--players: must be a whole number from 2 to 8, not \"9\""},
    {{"--connect-wait", "0"}, "--connect-wait: must be a whole number from 1 to 3600, not \"0\""},
    // Room names by the server's rules for names.
    {{"--room", ""}, "--room: must be 1 to 32 bytes of text without control characters"},
    {{"--room", std::string(33, 'q')}, "--room: must be 1 to 32 bytes of text without control characters"},
    {{"--room", "Quay\tNorth"}, "--room: must be 1 to 32 bytes of text without control characters"},
    {{"--room", "\xC3("}, "--room: must be 1 to 32 bytes of text without control characters"},
};

// GoogleTest calls this to show the parameter of a failing case. The brackets make empty arguments
// and stray spaces visible: {"--seed", " 7"} prints as "[--seed] [ 7] ".
void PrintTo(const RefusedCase& c, std::ostream* os) {
    for (const std::string& arg : c.args) *os << "[" << arg << "] ";
}

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, ExitsWithAPlainMessage) {
    const Outcome outcome = Parse(GetParam().args);
    // Must be an ASSERT, since the next check dereferences the optional.
    ASSERT_TRUE(outcome.exitCode.has_value());
    EXPECT_NE(*outcome.exitCode, 0);
    // Compares the whole text, so an extra line or a changed word fails as well.
    EXPECT_EQ(outcome.errors, GetParam().error + kHelpHint);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, RefusedCommandLine, ::testing::ValuesIn(kRefused));

TEST(CommandLine, TakesTheLimitsOfEachRange) {
    // The seed is 2^64 - 1 and the frame count 2^31 - 1. One more of either is refused in
    // kRefused, so the two tests together pin both sides of each limit.
    const Outcome highest = Parse({"--seed", "18446744073709551615", "--frames", "2147483647", "--track", "99", "--scene", "99",
                                   "--prefs", "/tmp/a b.sqlite", "--headless", "--bot"});
    ASSERT_FALSE(highest.exitCode.has_value()) << highest.errors;
    EXPECT_EQ(highest.options.seed, 18446744073709551615u);
    EXPECT_EQ(highest.options.frames, 2147483647);
    EXPECT_EQ(highest.options.track, 99);
    EXPECT_EQ(highest.options.scene, 99);
    EXPECT_EQ(highest.options.prefsPath, "/tmp/a b.sqlite");
    EXPECT_TRUE(highest.options.headless && highest.options.bot);

    const Outcome lowest = Parse({"--seed", "0", "--frames", "1", "--track", "2", "--scene", "0"});
    ASSERT_FALSE(lowest.exitCode.has_value()) << lowest.errors;
    EXPECT_EQ(lowest.options.scene, 0);
    EXPECT_EQ(lowest.options.seed, 0u);
    EXPECT_EQ(lowest.options.frames, 1);

    // With no options at all, the defaults show through.
    const Outcome none = Parse({});
    ASSERT_FALSE(none.exitCode.has_value());
    EXPECT_TRUE(none.options.prefsPath.empty());  // the default save, chosen by leaving the option out
    EXPECT_EQ(none.options.seed, 1u);
    EXPECT_FALSE(none.options.track) << "the bot takes the stored track";
    EXPECT_FALSE(none.options.scene) << "the game starts at the loading scene";
}

TEST(CommandLine, AScreenshotCannotBeHeadless) {
    const Outcome outcome = Parse({"--headless", "--screenshot", "race.png"});
    // Comparing an optional with a plain number is false when the optional is empty, so an
    // accepted command line fails here too without a separate check.
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.errors, "--screenshot renders, so it cannot be combined with --headless\n");
}

TEST(CommandLine, AnOnlineBotRaceNamesItsServerRoomAndPlayers) {
    const Outcome online = Parse({"--headless", "--bot", "--online", "--connect", "10.0.0.5:7000", "--room", "Quay",
                                  "--players", "3"});
    ASSERT_FALSE(online.exitCode.has_value()) << online.errors;
    ASSERT_TRUE(online.options.connect.has_value());
    EXPECT_EQ(online.options.connect->host, "10.0.0.5");
    EXPECT_EQ(online.options.connect->port, 7000);
    EXPECT_EQ(online.options.room, "Quay");
    EXPECT_EQ(online.options.players, 3);
    EXPECT_EQ(online.options.connectWait, 10) << "the bot gives up on an absent server after 10 s";
    // The limit on room names counts bytes: this name has 10 characters but takes 12 bytes in
    // UTF-8, well within 32.
    EXPECT_EQ(Parse({"--bot", "--online", "--room", "Kai Nord 北", "--connect-wait", "3"}).options.connectWait, 3);

    EXPECT_FALSE(Parse({}).options.connect) << "the save's server, else this machine";
    // Each entry breaks one rule about which options need each other, and expects the message for
    // that rule alone.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--online", "--room", "Quay"}, "--online races the bot through a room, so it needs --bot\n"},
        {{"--bot", "--online"}, "--online needs --room NAME\n"},
        // Offline they would be ignored, and the bot would race alone where a room was meant.
        {{"--bot", "--room", "Quay"}, "--room is for the online bot, so it needs --online\n"},
        {{"--bot", "--players", "2"}, "--players is for the online bot, so it needs --online\n"},
        {{"--bot", "--connect-wait", "5"}, "--connect-wait is for the online bot, so it needs --online\n"},
    };
    for (const auto& [args, error] : refused) {
        const Outcome outcome = Parse(args);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.errors, error);
    }
}

}  // namespace
