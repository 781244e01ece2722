// The game as a player runs it: several processes on one save, saves and resources that are broken or refuse,
// and the command line, each with the exact outcome (exit code, the finish line, what stderr says, the save).

#include <fstream>
#include <functional>
#include <memory>

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/apps/countersteer/support/GameProcess.h"
#include "tests/apps/countersteer/support/SaveState.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FinishState;
using testing_support::GameLaunch;
using testing_support::GameOutcome;

// Looks for the text anywhere in stderr, so other log lines may stand around it and the text may
// be just the start of a longer line.
bool Says(const std::string& err, const std::string& line) { return err.find(line) != std::string::npos; }

// Gives each test a temporary folder of its own and a save path inside it. The order of the
// members matters: save is built from dir, so dir has to be declared first.
class GameProcessTest : public ::testing::Test {
protected:
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    // Only a path. The save starts out missing unless a test, or a helper it calls, creates it.
    fs::path save = dir / "save" / "prefs.sqlite";
};

// Every process's finish counts: each reads, adds and writes inside one transaction against the file.
TEST_F(GameProcessTest, GamesRacingOnOneSaveAllKeepTheirFinishes) {
    testing_support::MakeSeededSave(save);
    constexpr int kGames = 3;
    // The processes are all created before the first Wait, so that they overlap. Waiting inside
    // the first loop would run them one after the other and test no sharing of the save.
    std::vector<std::unique_ptr<testing_support::GameProcess>> games;
    for (int i = 0; i < kGames; ++i)
        games.push_back(std::make_unique<testing_support::GameProcess>(testing_support::BotRace(save), dir.Path()));
    for (auto& game : games) {
        const GameOutcome outcome = game->Wait();
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    }
    const FinishState after = testing_support::ReadFinishState(save);
    const FinishState seeded = testing_support::SeededCareer();
    EXPECT_EQ(after.integrity, "ok");
    const testing_support::RaceFinish& race = testing_support::SeedOneRace();
    // Three games must add three times the points of one race. If two games read the same old
    // total and both wrote it back, one race's points would be lost and the sum would fall short.
    EXPECT_EQ(after.totalPoints, seeded.totalPoints + kGames * race.points);
    EXPECT_EQ(after.currency, seeded.currency + kGames * race.coins);
    std::vector<std::int32_t> history = seeded.bestScores;
    // The games run the same race, so the history must end with three equal entries and it does
    // not matter which process committed first.
    history.insert(history.end(), kGames, race.entry);
    EXPECT_EQ(after.bestScores, history);
    // The seeded best score stays, because the entry of this race does not raise it.
    EXPECT_EQ(after.bestScore, seeded.bestScore);
}

// One state of the save and what a headless race must make of it. Designated initializers have to
// follow the order of the fields, and a case leaves out what it does not need: an empty launch
// means a plain run, an empty saveAfter means the save is not read afterwards.
struct SaveCase {
    const char* what;
    std::function<void(const fs::path& save)> make;  ///< on a folder that "nobody" may use
    std::function<void(GameLaunch&, const fs::path& save)> launch{};  ///< how it runs (unprivileged, a failing disk)
    int exitCode = 0;
    // False means that stdout is not checked, not that it must be empty.
    bool finishLine = false;                    ///< the seed-1 finish line is printed
    std::vector<std::string> stderrSays{};      ///< "%s" stands for the save's path, "%d" for its folder
    std::optional<FinishState> saveAfter;       ///< when the save must hold exactly this
};

// Has the same parameters as SaveCase::launch so that a case can name it directly; the save's path
// is not needed here.
void Unprivileged(GameLaunch& launch, const fs::path&) { launch.unprivileged = true; }
// The save opens, then every commit's write to its -wal fails, as a full or failing disk would.
template <const char* kMode>
void FailingDisk(GameLaunch& launch, const fs::path& save) {
    launch.injectFaults = true;
    // The fault settings travel to the game process as environment variables. The mode is a
    // template argument, which lets each kind of fault be named in the table as a plain function
    // without a lambda.
    launch.environment = {"CS_FAULT_PATH=" + save.string(), std::string("CS_FAULT_MODE=") + kMode, "CS_FAULT_AT=1",
                          "CS_FAULT_FILE=-wal"};
}
// These are named arrays because a template argument of pointer type cannot refer to a string
// literal directly.
constexpr char kNoSpace[] = "enospc";
constexpr char kIoError[] = "eio";

// Puts the real paths into an expected message. With a save at /t/save/prefs.sqlite, "%s.corrupt-"
// becomes "/t/save/prefs.sqlite.corrupt-" and "%d" becomes "/t/save".
std::string Fill(std::string text, const fs::path& save) {
    // Replaces every occurrence of a mark, two characters at a time. The search starts again from
    // the front after each replacement, so the paths themselves must not contain "%s" or "%d", or
    // the loop would not end.
    for (const auto& [mark, value] : {std::pair{"%s", save.string()}, std::pair{"%d", save.parent_path().string()}})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 2, value);
    return text;
}

// The exit codes separate three outcomes: 0 when the race's results reach the save, 1 when the
// save cannot be opened and no race is run on it, and 3 when the race runs but its results could
// not be saved. In the cases with 3 the save must still hold exactly the seeded career, so a
// half-written result fails the test.
const SaveCase kSaveCases[] = {
    {.what = "a fresh save", .make = [](const fs::path&) {}, .exitCode = 0, .finishLine = true,
     .saveAfter = testing_support::AfterOneRaceOnAFreshSave()},
    {.what = "a seeded save", .make = testing_support::MakeSeededSave, .exitCode = 0, .finishLine = false,
     .saveAfter = testing_support::AfterOneRace()},
    {.what = "a file that is not a save",
     .make = [](const fs::path& save) { std::ofstream(save) << std::string(4096, 'x'); },
     .exitCode = 0,
     .finishLine = true,
     .stderrSays = {"[error] prefs: Save file %s is not a readable save (file is not a database); moved it to "
                    "%s.corrupt-"},
     .saveAfter = testing_support::AfterOneRaceOnAFreshSave()},
    {.what = "a folder where the save should be",
     .make = [](const fs::path& save) { fs::create_directories(save); },
     .exitCode = 1,
     .stderrSays = {"Could not open the save file %s: it is a folder, not a file", "Cannot open the save file %s"},
     .saveAfter = std::nullopt},
    {.what = "a read-only save",
     .make =
         [](const fs::path& save) {
             testing_support::MakeSeededSave(save);
             // The mode changes after the save is written, since 0444 takes away write permission
             // from everyone. The case also runs unprivileged, because root may write to a file
             // whatever its mode says.
             chmod(save.c_str(), 0444);
         },
     .launch = Unprivileged,
     .exitCode = 3,
     .stderrSays = {"[warning] prefs: The save file %s is read-only (the file cannot be written): the game runs, but "
                    "nothing it changes will be saved",
                    "The race's results were not saved to %s: the save file is read-only"},
     .saveAfter = testing_support::SeededCareer()},
    {.what = "a save in a read-only folder",
     .make =
         [](const fs::path& save) {
             testing_support::MakeSeededSave(save);
             // The file itself stays writable, so the folder is the only obstacle and the message
             // has to name it.
             chmod(save.c_str(), 0666);
             // With 0555 the folder can be listed and entered but no file can be created in it.
             // This comes last, because making the save needs a writable folder.
             chmod(save.parent_path().c_str(), 0555);
         },
     .launch = Unprivileged,
     .exitCode = 1,
     .stderrSays = {"Could not open the save file %s: the folder %d is read-only, and SQLite must create its -wal "
                    "and -shm files beside the save"},
     .saveAfter = testing_support::SeededCareer()},
    {.what = "a full disk", .make = testing_support::MakeSeededSave, .launch = FailingDisk<kNoSpace>, .exitCode = 3,
     .stderrSays = {"The race's results were not saved to %s: the disk is full"},
     .saveAfter = testing_support::SeededCareer()},
    {.what = "a failing disk", .make = testing_support::MakeSeededSave, .launch = FailingDisk<kIoError>, .exitCode = 3,
     .stderrSays = {"The race's results were not saved to %s: the disk reported an error (disk I/O error)"},
     .saveAfter = testing_support::SeededCareer()},
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.what; }

// Takes the parameter through WithParamInterface, because GameProcessTest already derives from
// Test; TestWithParam would bring in a second Test base.
class SaveFiles : public GameProcessTest, public ::testing::WithParamInterface<SaveCase> {};

// Prepares an open folder, lets the case spoil the save, runs one race and compares what the case
// lists. The order is fixed: the case may tighten permissions, so they are opened before it and
// restored before the save is read.
TEST_P(SaveFiles, AHeadlessRaceEndsAsTheSaveAllows) {
    const SaveCase& c = GetParam();
    // The unprivileged runs use another user, who needs to get through this folder to reach the
    // save.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    fs::create_directories(save.parent_path());
    // Set explicitly because the mode of a newly created folder is reduced by the umask.
    ASSERT_EQ(chmod(save.parent_path().c_str(), 0777), 0);
    c.make(save);
    GameLaunch launch = testing_support::BotRace(save);
    // Adjusts the finished launch, so it can override what BotRace has set. Calling an empty
    // std::function would throw, hence the test.
    if (c.launch) c.launch(launch, save);

    const GameOutcome outcome = testing_support::RunGame(launch, dir.Path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    if (c.finishLine) {
        EXPECT_EQ(outcome.out, testing_support::BaselineFinishLine());
    }
    for (const std::string& line : c.stderrSays) EXPECT_TRUE(Says(outcome.err, Fill(line, save))) << outcome.err;
    // Gives back the write permission that the read-only folder case removed. Without it an
    // ordinary user could create or delete nothing in the folder, which also matters when it is
    // cleaned up. For the other cases it changes nothing.
    chmod(save.parent_path().c_str(), 0777);
    if (c.saveAfter) {
        // Compares the full state, so a save that opens but holds wrong totals or history fails
        // too.
        EXPECT_EQ(testing_support::ReadFinishState(save), *c.saveAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Game, SaveFiles, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "a read-only save" becomes "a_read_only_save". Two cases
                             // must still differ after this replacement, as duplicate names are
                             // refused.
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Linux takes paths up to 4096 bytes; the save of a player with a deep home folder must work.
TEST_F(GameProcessTest, ASaveDeeperThanFiveHundredAndTwelveBytesWorks) {
    // Each round adds 51 bytes, a separator and 50 letters, until the path has at least 700. A
    // 20-byte start needs 14 rounds and ends at 734. Many short names are used because one file
    // name may hold no more than 255 bytes on common Linux file systems. The test itself creates
    // none of these folders.
    fs::path deep = dir.Path();
    while (deep.string().size() < 700) deep /= std::string(50, 'f');
    const fs::path longSave = deep / "prefs.sqlite";
    const GameOutcome outcome = testing_support::RunGame(testing_support::BotRace(longSave), dir.Path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, testing_support::BaselineFinishLine());
    EXPECT_EQ(testing_support::ReadFinishState(longSave), testing_support::AfterOneRaceOnAFreshSave());
}

// A stray -wal of another database beside a good save: the save is kept, the -wal moved aside.
TEST_F(GameProcessTest, AStrayWalBesideAGoodSaveKeepsTheSave) {
    testing_support::MakeSeededSave(save);
    const fs::path other = dir / "other.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    // Normally the last connection to close copies the -wal into the database and deletes it,
    // which would leave nothing to copy below.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);  // its -wal stays when it closes
    // WAL mode has to be on before the table is created, so that the changes go into the -wal.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE scores(a, b);", nullptr, nullptr, nullptr), SQLITE_OK);
    // Each INSERT commits by itself, so the -wal gathers many complete transactions, as a busy
    // database's would.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(sqlite3_exec(db, ("INSERT INTO scores VALUES (" + std::to_string(i) + ", 'x')").c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    sqlite3_close(db);
    // SQLite finds a -wal by name alone, the database's path plus "-wal", so this copy looks like
    // the save's own.
    fs::copy_file(other.string() + "-wal", save.string() + "-wal");

    const GameOutcome outcome = testing_support::RunGame(testing_support::BotRace(save), dir.Path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(Says(outcome.err, "[warning] prefs: Save file " + save.string() + " had a -wal that does not belong to it"))
        << outcome.err;
    // The seeded career plus one race: the save was neither replaced by a fresh one nor mixed with
    // rows of the other database.
    EXPECT_EQ(testing_support::ReadFinishState(save), testing_support::AfterOneRace());
    // The save itself must not have been set aside as broken; only its false companion goes.
    EXPECT_TRUE(testing_support::MovedAside(save).empty());
}

// Broken resources: a file the game has safe defaults for warns once and the race runs as usual; one it cannot
// race without stops the start with a non-zero exit.
TEST_F(GameProcessTest, BrokenResourcesWarnOnceOrStopTheStart) {
    // One way to damage an installation and how the game must answer. The expected text is part of
    // a stderr line.
    struct Case {
        const char* what;
        std::function<void(const fs::path& resources)> breakIt;
        int exitCode;
        std::string stderrSays;  ///< "%r" stands for the resources folder
        bool finishLine;         ///< the race runs to the seed-1 finish line
    };
    const Case cases[] = {
        {.what = "the scoring values are a folder",
         .breakIt =
             [](const fs::path& r) {
                 // The file has to go first, because a folder cannot be created under a name that
                 // a file holds.
                 fs::remove(r / "Settings.json");
                 fs::create_directories(r / "Settings.json");
             },
         .exitCode = 0,
         .stderrSays = "[warning] resources: Resource Settings is a folder, not a file (%r/Settings.json)",
         .finishLine = true},
        {.what = "the scoring values are a megabyte of broken JSON",
         .breakIt = [](const fs::path& r) { std::ofstream(r / "Settings.json") << std::string(1 << 20, '{'); },
         .exitCode = 0,
         .stderrSays = "[warning] resources: Resource Settings is not valid JSON (%r/Settings.json)",
         .finishLine = true},
        {.what = "the scoring values are missing",
         .breakIt = [](const fs::path& r) { fs::remove(r / "Settings.json"); },
         .exitCode = 0,
         .stderrSays = "[warning] resources: No resource named Settings (%r/Settings.json)",
         .finishLine = true},
        {.what = "the track is missing",
         .breakIt = [](const fs::path& r) { fs::remove(r / "tracks/HarbourLoop.json"); },
         .exitCode = 1,
         .stderrSays = "Cannot start the race: the track Harbour Loop (build index 2) could not be loaded",
         .finishLine = false},
        {.what = "the track is a folder",
         .breakIt =
             [](const fs::path& r) {
                 fs::remove(r / "tracks/HarbourLoop.json");
                 fs::create_directories(r / "tracks/HarbourLoop.json");
             },
         .exitCode = 1,
         .stderrSays = "Cannot start the race: the track Harbour Loop (build index 2) could not be loaded",
         .finishLine = false},
        {.what = "the input map is missing",
         .breakIt = [](const fs::path& r) { fs::remove(r / "InputMap.json"); },
         .exitCode = 1,
         .stderrSays = "Cannot start the race: the input map (resource InputMap) could not be loaded",
         .finishLine = false},
        {.what = "the car catalogue is broken",
         .breakIt = [](const fs::path& r) { std::ofstream(r / "PlayerCars.json") << "{"; },
         .exitCode = 1,
         .stderrSays = "Cannot start the race: the car catalogue (resource PlayerCars) could not be loaded",
         .finishLine = false},
        {.what = "the chosen car is missing",
         .breakIt = [](const fs::path& r) { fs::remove(r / "cars/Quillon.json"); },
         .exitCode = 1,
         .stderrSays =
             "Cannot start the race: the chosen car (resource cars/Quillon, catalogue entry 0) could not be loaded",
         .finishLine = false},
    };
    // Both lists run parallel to cases: entry i belongs to cases[i]. A case must therefore add to
    // each of them exactly once.
    std::vector<fs::path> installs;
    std::vector<std::unique_ptr<testing_support::GameProcess>> games;  // side by side: each has its own install
    for (const Case& c : cases) {
        // The index comes from the distance between the element and the start of the array, giving
        // install-0, install-1 and so on. This works only while c is a reference; a copy would
        // have an unrelated address.
        const fs::path install = dir / ("install-" + std::to_string(&c - cases));
        const fs::path binary = testing_support::GameWithOwnResources(install);
        // The damage has to come after the installation exists and before its game is started.
        c.breakIt(install / "resources");
        // Each game also gets its own save, so that the cases cannot disturb one another.
        GameLaunch launch = testing_support::BotRace(install / "prefs.sqlite");
        launch.binary = binary;
        installs.push_back(install);
        games.push_back(std::make_unique<testing_support::GameProcess>(launch, dir.Path()));
    }
    // A second loop, so that every game is already started before the first one is waited for.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t i = static_cast<std::size_t>(&c - cases);
        const GameOutcome outcome = games[i]->Wait();
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        std::string says = c.stderrSays;
        // Replaces the first mark only, which is enough because no case has more than one. Cases
        // that name no path skip this.
        if (const auto at = says.find("%r"); at != std::string::npos)
            says.replace(at, 2, (installs[i] / "resources").string());
        EXPECT_TRUE(Says(outcome.err, says)) << outcome.err;
        // One warning, however many frames asked for the asset.
        EXPECT_EQ(outcome.err.find("[warning] resources:"), outcome.err.rfind("[warning] resources:")) << outcome.err;
        // A game that stops at the start must print nothing at all on stdout, so the comparison is
        // with an empty string and not just skipped.
        EXPECT_EQ(outcome.out, c.finishLine ? testing_support::BaselineFinishLine() : std::string());
    }
}

// An empty --prefs is refused before anything is opened: it must not fall back to the player's own save.
TEST_F(GameProcessTest, AnEmptySavePathIsRefusedAndThePlayersSaveUntouched) {
    // Built by hand because BotRace takes a path for the save, and here the empty argument itself
    // is under test.
    GameLaunch launch;
    launch.args = {"--headless", "--bot", "--prefs", ""};
    // Moves the default data folder into the temporary one. A wrong fallback to the default save
    // would then show up here and leave the real save of whoever runs the tests alone.
    launch.environment = {"XDG_DATA_HOME=" + (dir / "home-data").string()};
    const GameOutcome outcome = testing_support::RunGame(launch, dir.Path());
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_TRUE(Says(outcome.err, "--prefs: must name a save file; leave the option out to use the default save"))
        << outcome.err;
    // The folder was not there before, so even creating it would show that the game went on to the
    // default save.
    EXPECT_FALSE(fs::exists(dir / "home-data"));
}

}  // namespace
