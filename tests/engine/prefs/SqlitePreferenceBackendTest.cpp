#include "engine/core/Runtime.h"
#include "engine/prefs/SqlitePreferenceBackend.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <sstream>

#include <sqlite3.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::PreferenceStore;
using engine::SqlitePreferenceBackend;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// A plain connection, as the sqlite3 tool or another program would have one, to build and inspect files.
class RawDatabase {
public:
    explicit RawDatabase(const fs::path& path, bool keepWal = false) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        if (keepWal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ~RawDatabase() { sqlite3_close(db); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
        sqlite3_free(error);
    }
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            values.push_back(row);
        }
        sqlite3_finalize(statement);
        return values;
    }

private:
    sqlite3* db = nullptr;
};

class SqliteSaveTest : public ::testing::Test {
protected:
    engine::Runtime runtime;  // owns the save and the resources the case uses
    void TearDown() override { PreferenceStore::Close(); }

    /// A cleanly closed save holding `count` text entries "key0".."keyN".
    void MakeSave(int count) {
        ASSERT_TRUE(PreferenceStore::Open(path));
        PreferenceStore::Batch batch;
        for (int i = 0; i < count; ++i)
            PreferenceStore::SetString("key" + std::to_string(i), std::string(100, char('a' + i % 26)));
        ASSERT_TRUE(batch.Commit());
        PreferenceStore::Close();
        engine::Log::ClearMemory();
    }
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(path.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (std::regex_match(name, std::regex(R"(prefs\.sqlite\.corrupt-\d{8}-\d{6}(-\d+)?)")))
                found.push_back(entry.path());
        }
        return found;
    }
    std::vector<std::string> Errors() const { return engine::Log::Messages(LogLevel::Error); }
    std::vector<std::string> Warnings() const { return engine::Log::Messages(LogLevel::Warning); }

    /// Puts the -wal of another database, with fifty rows of its own, beside the save.
    void MakeForeignWal() {
        const fs::path other = dir / "other.sqlite";
        {
            RawDatabase raw(other, /*keepWal=*/true);
            raw.Exec("PRAGMA journal_mode=WAL");
            raw.Exec("CREATE TABLE scores(a, b)");
            for (int i = 0; i < 50; ++i) raw.Exec("INSERT INTO scores VALUES (" + std::to_string(i) + ", 'x')");
        }
        fs::copy_file(other.string() + "-wal", path.string() + "-wal", fs::copy_options::overwrite_existing);
    }

    testing_support::TempDir dir;
    testing_support::LogCapture log;
    fs::path path = dir / "save" / "prefs.sqlite";  // the folder does not exist yet
};

TEST_F(SqliteSaveTest, ValuesSurviveReopeningAndThePlayerCanReadThem) {
    const std::string trickyKey = "x'); DROP TABLE prefs; --";
    const std::string textWithNul("a\0b\"'\xc3\xa9", 6);
    ASSERT_TRUE(PreferenceStore::Open(path));
    EXPECT_TRUE(fs::exists(path));
    ASSERT_TRUE(PreferenceStore::SetInt("Min", std::numeric_limits<std::int32_t>::min()));
    ASSERT_TRUE(PreferenceStore::SetInt("Max", std::numeric_limits<std::int32_t>::max()));
    ASSERT_TRUE(PreferenceStore::SetFloat("MasterVolume", 0.1f));
    ASSERT_TRUE(PreferenceStore::SetString(trickyKey, textWithNul));
    ASSERT_TRUE(PreferenceStore::SetString("", "empty key"));
    ASSERT_TRUE(PreferenceStore::SetFloat("NotANumber", std::numeric_limits<float>::quiet_NaN()));  // SQLite: NULL
    ASSERT_TRUE(PreferenceStore::SetInt("Changes", 3));
    ASSERT_TRUE(PreferenceStore::SetString("Changes", "now a text"));
    PreferenceStore::Close();

    ASSERT_TRUE(PreferenceStore::Open(path));
    EXPECT_EQ(PreferenceStore::GetInt("Min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(PreferenceStore::GetInt("Max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(PreferenceStore::GetFloat("MasterVolume"), 0.1f);
    EXPECT_EQ(PreferenceStore::GetString(trickyKey), textWithNul);
    EXPECT_EQ(PreferenceStore::GetString(""), "empty key");
    EXPECT_EQ(PreferenceStore::GetString("Changes"), "now a text");
    EXPECT_EQ(PreferenceStore::GetInt("Changes", -1), -1);
    EXPECT_TRUE(std::isnan(PreferenceStore::GetFloat("NotANumber")));
    PreferenceStore::Close();
    EXPECT_TRUE(Errors().empty());

    RawDatabase raw(path);
    // The int 3 is no text: the write of one over it kept it aside first, in a table made for that.
    EXPECT_EQ(raw.Column("SELECT sql FROM sqlite_schema WHERE type = 'table'"),
              (std::vector<std::string>{std::string(SqlitePreferenceBackend::kCreateTable),
                                        std::string(SqlitePreferenceBackend::kCreateAsideTable)
                                            .replace(13, std::string_view("IF NOT EXISTS ").size(), "")}));
    EXPECT_EQ(raw.Column("SELECT key, kind, typeof(value), value, found FROM prefs_aside"),
              std::vector<std::string>{"Changes|int|integer|3|the int 3"});
    EXPECT_EQ(raw.Column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(raw.Column("SELECT key, kind, typeof(value) FROM prefs WHERE key IN ('Max', 'MasterVolume', 'Changes') "
                         "ORDER BY key"),
              (std::vector<std::string>{"Changes|text|text", "MasterVolume|float|real", "Max|int|integer"}));
    EXPECT_EQ(raw.Column("SELECT count(*) FROM prefs"), std::vector<std::string>{"7"});
}

// A player may edit the save with the sqlite3 tool, and another version may have written a cell its own way. The
// coins are read as far as they can be without loss; a value the game cannot hold as it is reads as its nearest
// value or as absent, with a warning, and the first finish after keeps the cell, exactly as it was, in
// prefs_aside before paying 690 coins over it. The rest of the save stays usable.
TEST_F(SqliteSaveTest, CoinsOfAnotherKindAreReadWithoutLossOrKeptAsideBeforeTheNextWrite) {
    struct Case {
        const char* what;
        const char* row;  ///< the prefs row of Currency, as SQL values
        int reads;        ///< GetInt("Currency", -1)
        int after;        ///< the balance after the finish pays 690
        const char* aside;  ///< the prefs_aside row: kind, typeof(value), quote(value), found; "" for none
        const char* warning;  ///< a part of the one warning line; "" for none
    };
    const Case cases[] = {
        {"an int", "'int', 5000", 5000, 5690, "", ""},
        {"a whole float under an int", "'int', 5000.0", 5000, 5690, "", ""},
        {"a float key holding a whole number", "'float', 5000.0", 5000, 5690, "", ""},
        {"a text holding a whole number", "'text', '5000'", 5000, 5690, "", ""},
        {"an int key holding a numeric text", "'int', '5000'", 5000, 5690, "", ""},
        {"an integer beyond 32 bits", "'int', 2147483648", 2147483647, 2147483647,
         "int|integer|2147483648|the integer 2147483648, beyond the 32 bits of an int", "reads as 2147483647"},
        {"a negative integer beyond 32 bits", "'int', -5000000000", -2147483648, -2147482958,
         "int|integer|-5000000000|the integer -5000000000, beyond the 32 bits of an int", "reads as -2147483648"},
        {"a fraction", "'float', 5000.5", -1, 690, "float|real|5000.5|the float 5000.5", "not a whole number"},
        {"a text of words", "'text', 'lots'", -1, 690, "text|text|'lots'|the text 'lots'", "not a whole number"},
        {"NULL", "'int', NULL", -1, 690, "int|null|NULL|NULL", "reads as absent"},
        {"a blob", "'int', x'00ff'", -1, 690, "int|blob|X'00FF'|a blob of 2 bytes", "reads as absent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path.parent_path());
        ASSERT_TRUE(PreferenceStore::Open(path));
        ASSERT_TRUE(PreferenceStore::SetInt("TotalPoints", 12));
        PreferenceStore::Close();
        RawDatabase(path).Exec(std::string("INSERT INTO prefs VALUES ('Currency', ") + c.row + ")");

        engine::Log::ClearMemory();
        ASSERT_TRUE(PreferenceStore::Open(path));
        EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), c.reads);
        EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), c.reads);  // told once
        const std::vector<std::string> warnings = Warnings();
        if (*c.warning) {
            ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
            EXPECT_NE(warnings[0].find("Currency"), std::string::npos) << warnings[0];
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
        }
        {
            PreferenceStore::Batch batch;  // the finish: read, add, write, as the wallet does
            const std::int64_t sum = std::int64_t{PreferenceStore::GetInt("Currency")} + 690;
            ASSERT_TRUE(PreferenceStore::SetInt("Currency", static_cast<std::int32_t>(std::min<std::int64_t>(
                                                                sum, std::numeric_limits<std::int32_t>::max()))));
            ASSERT_TRUE(batch.Commit());
        }
        PreferenceStore::Close();

        RawDatabase raw(path);
        EXPECT_EQ(raw.Column("SELECT kind, value FROM prefs WHERE key = 'Currency'"),
                  std::vector<std::string>{"int|" + std::to_string(c.after)});
        const std::vector<std::string> aside =
            *c.aside ? std::vector<std::string>{c.aside} : std::vector<std::string>{};
        const bool hasTable = !raw.Column("SELECT name FROM sqlite_schema WHERE name = 'prefs_aside'").empty();
        EXPECT_EQ(hasTable ? raw.Column("SELECT kind, typeof(value), quote(value), found FROM prefs_aside "
                                        "WHERE key = 'Currency'")
                           : std::vector<std::string>{},
                  aside);
        const std::string found = std::string(c.aside).substr(std::string(c.aside).rfind('|') + 1);
        if (*c.aside) {
            EXPECT_TRUE(engine::Log::Contains("Kept the stored Currency (" + found + ") aside as row 1 of the table "
                                              "prefs_aside in " + path.string() + " before writing over it"))
                << testing::PrintToString(engine::Log::Messages());
        }
        EXPECT_EQ(raw.Column("SELECT value FROM prefs WHERE key = 'TotalPoints'"), std::vector<std::string>{"12"});
        EXPECT_TRUE(Errors().empty());
        EXPECT_TRUE(AsideFiles().empty());
    }
}

// The file refuses for real: a read-only save (opened read-only when the tests run as root, for whom a 0444 file
// stays writable), and a save whose write lock another process holds.
TEST_F(SqliteSaveTest, WritesTheFileRefusesReturnFalseAndReadsKeepTheStoredValues) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<RawDatabase>&)> refuse;
    };
    const Case cases[] = {
        {"read-only file",
         [&](std::unique_ptr<RawDatabase>&) {
             ASSERT_EQ(chmod(path.c_str(), 0444), 0);
             SqlitePreferenceBackend::Options options;
             options.readOnly = access(path.c_str(), W_OK) == 0;
             PreferenceStore::UseBackend(SqlitePreferenceBackend::Open(path, options));
         }},
        {"locked by another process",
         [&](std::unique_ptr<RawDatabase>& locker) {
             PreferenceStore::UseBackend(SqlitePreferenceBackend::Open(path, {.busyTimeoutMs = 20}));
             locker = std::make_unique<RawDatabase>(path);
             locker->Exec("BEGIN IMMEDIATE");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path.parent_path());
        ASSERT_TRUE(PreferenceStore::Open(path));
        ASSERT_TRUE(PreferenceStore::SetInt("Currency", 500));
        PreferenceStore::Close();
        engine::Log::ClearMemory();

        std::unique_ptr<RawDatabase> locker;
        c.refuse(locker);
        ASSERT_TRUE(PreferenceStore::IsOpen());
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 500);
        EXPECT_FALSE(PreferenceStore::SetInt("Currency", 900));
        EXPECT_FALSE(PreferenceStore::SetString("Fresh", "x"));
        {
            PreferenceStore::Batch batch;
            EXPECT_FALSE(PreferenceStore::SetInt("InBatch", 1));
            EXPECT_FALSE(batch.Commit());
        }
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 500);
        EXPECT_FALSE(PreferenceStore::HasKey("Fresh"));
        EXPECT_FALSE(PreferenceStore::HasKey("InBatch"));
        ASSERT_GE(Errors().size(), 3u);
        EXPECT_NE(Errors()[0].find(path.string()), std::string::npos) << Errors()[0];
        for (const engine::LogLine& line : engine::Log::Lines()) EXPECT_EQ(line.tag, "prefs");

        PreferenceStore::Close();
        locker.reset();
        // SQLite gave the -wal and -shm it made the main file's mode, so they are writable again only with it.
        for (const char* suffix : {"", "-wal", "-shm"}) chmod((path.string() + suffix).c_str(), 0644);
        ASSERT_TRUE(PreferenceStore::Open(path));
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 500);
        EXPECT_FALSE(PreferenceStore::HasKey("Fresh"));
        EXPECT_TRUE(PreferenceStore::SetInt("Currency", 900));  // once the file allows it again, writes work
        PreferenceStore::Close();
        EXPECT_TRUE(AsideFiles().empty());  // a refusing save is not mistaken for a damaged one
    }
}

TEST_F(SqliteSaveTest, UnreadableSavesAreMovedAsideWithTheirBytesAndAFreshSaveStarts) {
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"garbage header", [&] { WriteBytes(path, std::string(4096, 'x')); }},
        {"truncated", [&] {
             MakeSave(300);
             fs::resize_file(path, fs::file_size(path) / 2);
         }},
        {"cut inside the header", [&] {
             MakeSave(3);
             fs::resize_file(path, 50);
         }},
        {"a damaged save with a -wal of another database", [&] {
             WriteBytes(path, std::string(4096, 'x'));
             MakeForeignWal();
         }},
        {"prefs table of another shape", [&] {
             RawDatabase raw(path);
             raw.Exec("CREATE TABLE prefs(key TEXT, value INTEGER)");
             raw.Exec("INSERT INTO prefs VALUES ('Currency', 5)");
         }},
        {"another program's database", [&] {
             RawDatabase raw(path);
             raw.Exec("CREATE TABLE notes(text)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path.parent_path());
        fs::create_directories(path.parent_path());
        c.make();
        engine::Log::ClearMemory();
        const std::string mainBytes = ReadBytes(path);
        const bool hadWal = fs::exists(path.string() + "-wal");
        const std::string walBytes = hadWal ? ReadBytes(path.string() + "-wal") : "";

        ASSERT_TRUE(PreferenceStore::Open(path));
        const std::vector<fs::path> aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), mainBytes);
        if (hadWal) {
            EXPECT_EQ(ReadBytes(aside[0].string() + "-wal"), walBytes);
        }
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find(path.string() + " "), std::string::npos) << Errors()[0];
        EXPECT_NE(Errors()[0].find(aside[0].string()), std::string::npos) << Errors()[0];

        EXPECT_FALSE(PreferenceStore::HasKey("key0"));
        EXPECT_FALSE(PreferenceStore::HasKey("Currency"));
        ASSERT_TRUE(PreferenceStore::SetInt("Currency", 42));
        PreferenceStore::Close();
        ASSERT_TRUE(PreferenceStore::Open(path));
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 42);
        EXPECT_EQ(AsideFiles().size(), 1u);
        EXPECT_EQ(Errors().size(), 1u);
        PreferenceStore::Close();
    }
}

TEST_F(SqliteSaveTest, ASecondDamagedSaveDoesNotReplaceTheFirstMovedAside) {
    fs::create_directories(path.parent_path());
    WriteBytes(path, std::string(4096, '1'));
    ASSERT_TRUE(PreferenceStore::Open(path));
    PreferenceStore::Close();
    WriteBytes(path, std::string(4096, '2'));
    ASSERT_TRUE(PreferenceStore::Open(path));

    std::set<std::string> contents;
    for (const fs::path& file : AsideFiles()) contents.insert(ReadBytes(file));
    EXPECT_EQ(contents, (std::set<std::string>{std::string(4096, '1'), std::string(4096, '2')}));
}

// SQLite reads an empty file as an empty database; nothing is in it to keep, so it simply becomes the save.
TEST_F(SqliteSaveTest, AnEmptyFileBecomesTheSaveInPlace) {
    fs::create_directories(path.parent_path());
    WriteBytes(path, "");
    ASSERT_TRUE(PreferenceStore::Open(path));
    ASSERT_TRUE(PreferenceStore::SetInt("Currency", 7));
    PreferenceStore::Close();
    ASSERT_TRUE(PreferenceStore::Open(path));
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 7);
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_TRUE(Errors().empty());
}

// A child process writes and reports each write the store acknowledged; it is killed mid-stream, and every
// acknowledged write must be in the file.
TEST_F(SqliteSaveTest, EveryAcknowledgedWriteSurvivesAKill) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        engine::Log::SetEchoToStderr(false);
        if (!PreferenceStore::Open(path)) _exit(2);
        for (std::int32_t i = 0;; ++i) {
            // Even steps add a key, odd steps overwrite one, so both kinds of change are covered.
            const bool stored = i % 2 == 0 ? PreferenceStore::SetInt("Key" + std::to_string(i), i * 7 + 1)
                                           : PreferenceStore::SetString("Last", std::to_string(i));
            if (!stored) _exit(3);
            if (write(pipeEnds[1], &i, sizeof i) != sizeof i) _exit(4);
        }
    }
    close(pipeEnds[1]);
    std::int32_t acknowledged = -1, next;
    while (acknowledged < 200 && read(pipeEnds[0], &next, sizeof next) == sizeof next) acknowledged = next;
    kill(child, SIGKILL);
    while (read(pipeEnds[0], &next, sizeof next) == sizeof next) acknowledged = next;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    ASSERT_GE(acknowledged, 200);

    ASSERT_TRUE(PreferenceStore::Open(path));
    for (std::int32_t i = 0; i <= acknowledged; i += 2)
        ASSERT_EQ(PreferenceStore::GetInt("Key" + std::to_string(i), -1), i * 7 + 1) << "acknowledged write " << i;
    const int lastOdd = acknowledged % 2 ? acknowledged : acknowledged - 1;
    EXPECT_GE(std::stoi(PreferenceStore::GetString("Last", "-1")), lastOdd);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SqliteSaveTest, ABatchCutShortByAKillLeavesNoneOfItsWrites) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        engine::Log::SetEchoToStderr(false);
        if (!PreferenceStore::Open(path) || !PreferenceStore::SetInt("Currency", 100)) _exit(2);
        PreferenceStore::Batch batch;
        PreferenceStore::SetInt("Currency", 50);
        for (int i = 0; i < 500; ++i)
            if (!PreferenceStore::SetString("Bought" + std::to_string(i), "yes")) _exit(3);
        const char ready = 'r';
        if (write(pipeEnds[1], &ready, 1) != 1) _exit(4);
        pause();
        _exit(5);
    }
    close(pipeEnds[1]);
    char ready = 0;
    ASSERT_EQ(read(pipeEnds[0], &ready, 1), 1);
    kill(child, SIGKILL);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    ASSERT_TRUE(PreferenceStore::Open(path));
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 100);
    for (int i = 0; i < 500; ++i) ASSERT_FALSE(PreferenceStore::HasKey("Bought" + std::to_string(i))) << i;
}


// SQLite cannot tell another database's -wal from the save's own; the save alone passes its checks, so only the
// -wal is wrong: it is moved aside with its bytes and the player keeps the save.
TEST_F(SqliteSaveTest, AStrayWalOfAnotherDatabaseIsMovedAsideAndTheSaveKept) {
    MakeSave(5);
    MakeForeignWal();
    const std::string walBytes = ReadBytes(path.string() + "-wal");

    ASSERT_TRUE(PreferenceStore::Open(path));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(PreferenceStore::HasKey("key" + std::to_string(i))) << i;
    EXPECT_TRUE(AsideFiles().empty());
    std::vector<fs::path> stray;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (std::regex_match(entry.path().filename().string(), std::regex(R"(prefs\.sqlite\.stray-\d{8}-\d{6}-wal)")))
            stray.push_back(entry.path());
    ASSERT_EQ(stray.size(), 1u);
    EXPECT_EQ(ReadBytes(stray[0]), walBytes);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("had a -wal that does not belong to it"), std::string::npos) << Warnings()[0];
    EXPECT_NE(Warnings()[0].find(stray[0].string() + " and kept the save"), std::string::npos) << Warnings()[0];
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(fs::exists(path.string() + ".walcheck"));

    ASSERT_TRUE(PreferenceStore::SetInt("Currency", 9));  // and the kept save takes writes again
    PreferenceStore::Close();
    ASSERT_TRUE(PreferenceStore::Open(path));
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 9);
    EXPECT_EQ(PreferenceStore::GetString("key4"), std::string(100, 'e'));
}

// Linux takes paths up to 4096 bytes; SQLite's own limit of 512 must not stop a save in a deep folder.
TEST_F(SqliteSaveTest, ASaveDeeperThanSqlitesPathLimitWorks) {
    fs::path deep = dir.Path();
    while (deep.string().size() < 1500) deep /= std::string(60, 'd');
    const fs::path longPath = deep / "prefs.sqlite";
    ASSERT_TRUE(PreferenceStore::Open(longPath)) << testing::PrintToString(Errors());
    ASSERT_TRUE(PreferenceStore::SetInt("Currency", 77));
    {
        PreferenceStore::Batch batch;
        PreferenceStore::SetString("Name", "deep");
        ASSERT_TRUE(batch.Commit());
    }
    EXPECT_TRUE(fs::exists(longPath.string() + "-wal"));
    PreferenceStore::Close();
    ASSERT_TRUE(PreferenceStore::Open(longPath));
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 77);
    EXPECT_EQ(PreferenceStore::GetString("Name"), "deep");
    PreferenceStore::Close();
    EXPECT_TRUE(Errors().empty());

    WriteBytes(longPath, std::string(4096, 'x'));  // and a damaged one is still moved aside, not lost
    ASSERT_TRUE(PreferenceStore::Open(longPath));
    EXPECT_FALSE(PreferenceStore::HasKey("Currency"));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("moved it to " + longPath.string() + ".corrupt-"), std::string::npos) << Errors()[0];
}

// Another program (the second game process, the sqlite3 tool) commits to the save after this one loaded it; a
// batch reads, adds and writes back from what the file holds, not from the copy loaded at start.
TEST_F(SqliteSaveTest, ABatchStartsFromWhatAnotherConnectionCommitted) {
    ASSERT_TRUE(PreferenceStore::Open(path));
    ASSERT_TRUE(PreferenceStore::SetInt("Currency", 100));
    std::unique_ptr<SqlitePreferenceBackend> other = SqlitePreferenceBackend::Open(path);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->Write("Currency", std::int32_t{250}));
    ASSERT_TRUE(other->Write("OwnedColor3", std::string("1")));

    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 100);  // outside a batch reads stay on the loaded copy
    {
        PreferenceStore::Batch batch;
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 250);
        ASSERT_TRUE(PreferenceStore::SetInt("Currency", PreferenceStore::GetInt("Currency") + 10));
        ASSERT_TRUE(batch.Commit());
    }
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 260);
    EXPECT_EQ(PreferenceStore::GetString("OwnedColor3"), "1");
    const auto seen = other->LoadAll();
    ASSERT_TRUE(seen.has_value());
    EXPECT_NE(std::find(seen->begin(), seen->end(), std::pair<std::string, engine::PreferenceValue>("Currency", 260)),
              seen->end());
    EXPECT_TRUE(Errors().empty());
}

// Two processes add to one counter, each in its own batches: every addition counts.
TEST_F(SqliteSaveTest, TwoProcessesAddingInBatchesLoseNothing) {
    ASSERT_TRUE(PreferenceStore::Open(path));
    ASSERT_TRUE(PreferenceStore::SetInt("Counter", 0));
    PreferenceStore::Close();
    constexpr int kAdds = 150;
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            engine::Log::SetEchoToStderr(false);
            if (!PreferenceStore::Open(path)) _exit(2);
            for (int i = 0; i < kAdds; ++i) {
                PreferenceStore::Batch batch;
                PreferenceStore::SetInt("Counter", PreferenceStore::GetInt("Counter") + 1);
                if (!batch.Commit()) _exit(3);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ASSERT_TRUE(PreferenceStore::Open(path));
    EXPECT_EQ(PreferenceStore::GetInt("Counter"), 2 * kAdds);
}

// The unix VFS's pwrite64, replaced for a test so that the disk refuses the next writes with one error.
int refusedWriteErrno = 0;
ssize_t RefusingPwrite(int fd, const void* bytes, size_t count, off_t offset) {
    if (refusedWriteErrno != 0) {
        errno = refusedWriteErrno;
        return -1;
    }
    return pwrite64(fd, bytes, count, offset);
}

class RefusingDisk {
public:
    explicit RefusingDisk(int error) : vfs(sqlite3_vfs_find("unix")) {
        refusedWriteErrno = error;
        vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&RefusingPwrite));
    }
    ~RefusingDisk() {
        refusedWriteErrno = 0;
        vfs->xSetSystemCall(vfs, "pwrite64", nullptr);
    }

private:
    sqlite3_vfs* vfs;
};

// What the player is told when the save refuses, and that nothing half-done reaches the file or the reads: the
// disk refusing at the commit, a read-only file (which opens with a warning) and a read-only folder, the last two
// for real, as a user without root's overrides.
TEST_F(SqliteSaveTest, RefusalsAreExplainedAndLeaveTheSaveAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> refuse;  // after a save holding Currency 500 was made
        std::string expected;         // the child's report
    };
    std::unique_ptr<RefusingDisk> disk;
    const Case cases[] = {
        {"disk full at the commit", [&] { disk = std::make_unique<RefusingDisk>(ENOSPC); },
         "opened; single write refused: the disk is full; batch refused: the disk is full; reads 500"},
        {"an I/O error at the commit", [&] { disk = std::make_unique<RefusingDisk>(EIO); },
         "opened; single write refused: the disk reported an error (disk I/O error); batch refused: the disk "
         "reported an error (disk I/O error); reads 500"},
        {"read-only file", [&] { ASSERT_EQ(chmod(path.c_str(), 0444), 0); },
         "warned: The save file " + path.string() + " is read-only (the file cannot be written): the game runs, but "
         "nothing it changes will be saved; opened; single write refused: the save file is read-only; batch "
         "refused: the save file is read-only; reads 500"},
        {"read-only folder", [&] { ASSERT_EQ(chmod(path.parent_path().c_str(), 0555), 0); },
         "could not open: Could not open the save file " + path.string() + ": the folder " +
             path.parent_path().string() +
             " is read-only, and SQLite must create its -wal and -shm files beside the save"},
    };
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path.parent_path());
        ASSERT_TRUE(PreferenceStore::Open(path));
        ASSERT_TRUE(PreferenceStore::SetInt("Currency", 500));
        PreferenceStore::Close();
        ASSERT_EQ(chmod(path.parent_path().c_str(), 0777), 0);
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        const bool inProcess = std::string_view(c.name).find("commit") != std::string_view::npos;

        const auto attempt = [&] {
            engine::Log::ClearMemory();
            std::string report;
            const bool opened = PreferenceStore::Open(path);
            for (const std::string& warning : Warnings()) report += "warned: " + warning + "; ";
            if (!opened) return report + "could not open: " + (Errors().empty() ? "?" : Errors().back());
            if (inProcess) c.refuse();
            report += "opened; ";
            report += PreferenceStore::SetInt("Currency", 900) ? "single write stored; "
                                                               : "single write refused: " + PreferenceStore::LastError() + "; ";
            {
                PreferenceStore::Batch batch;
                PreferenceStore::SetInt("Currency", 700);
                PreferenceStore::SetInt("Bought", 1);
                report += batch.Commit() ? "batch stored; " : "batch refused: " + PreferenceStore::LastError() + "; ";
            }
            report += "reads " + std::to_string(PreferenceStore::GetInt("Currency"));
            disk.reset();
            PreferenceStore::Close();
            return report;
        };
        if (inProcess) {
            EXPECT_EQ(attempt(), c.expected);
        } else {
            c.refuse();
            const testing_support::ChildOutcome child = testing_support::RunUnprivileged(attempt);
            EXPECT_EQ(child.exitCode, 0);
            EXPECT_EQ(child.output, c.expected);
        }
        chmod(path.parent_path().c_str(), 0777);
        for (const char* suffix : {"", "-wal", "-shm"}) chmod((path.string() + suffix).c_str(), 0666);
        engine::Log::ClearMemory();
        ASSERT_TRUE(PreferenceStore::Open(path));
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 500);
        EXPECT_FALSE(PreferenceStore::HasKey("Bought"));
        PreferenceStore::Close();
        EXPECT_TRUE(AsideFiles().empty());
    }
}

}  // namespace

namespace {

// Runs `body` in a child process whose view of `folder` is a read-only mount of it (its own mount namespace, so
// nothing outside the child sees the mount). Nothing when the system does not let the tests mount.
std::optional<std::string> OnReadOnlyMount(const fs::path& folder, const std::function<std::string()>& body) {
    int ends[2];
    if (pipe(ends) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(ends[0]);
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            _exit(77);
        const std::string output = body();
        for (std::size_t written = 0; written < output.size();) {
            const ssize_t n = write(ends[1], output.data() + written, output.size() - written);
            if (n <= 0) _exit(91);
            written += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(ends[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) return std::nullopt;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return output;
}

// A save on a file system mounted read-only (a live USB stick, a locked-down home) refuses root too: a save in WAL
// mode cannot even be read there, for want of its -shm file. The player is told it is the mount, not the file's
// permissions, and the save is left as it was; a new save cannot be made there either.
TEST_F(SqliteSaveTest, AReadOnlyMountIsNamedAsTheReason) {
    ASSERT_TRUE(PreferenceStore::Open(path));
    ASSERT_TRUE(PreferenceStore::SetInt("Currency", 500));
    PreferenceStore::Close();
    const fs::path fresh = path.parent_path() / "fresh.sqlite";

    const std::optional<std::string> report = OnReadOnlyMount(path.parent_path(), [&] {
        engine::Log::ClearMemory();
        std::string said;
        const bool opened = PreferenceStore::Open(path);
        const std::vector<std::string> refused = engine::Log::Messages(LogLevel::Error);
        said += opened ? std::string("opened; ") : "save: " + (refused.empty() ? "?" : refused.back()) + "; ";
        PreferenceStore::Close();
        engine::Log::ClearMemory();
        PreferenceStore::Open(fresh);
        const std::vector<std::string> errors = engine::Log::Messages(LogLevel::Error);
        return said + "new save: " + (errors.empty() ? std::string("opened") : errors.back());
    });
    if (!report) GTEST_SKIP() << "this system does not let the tests mount a folder read-only";
    EXPECT_EQ(*report, "save: Could not open the save file " + path.string() +
                           ": the save file is on a read-only mount, where SQLite cannot create the -shm file it "
                           "reads the save through; new save: Could not open the save file " + fresh.string() +
                           ": the folder " +
                           path.parent_path().string() + " is on a read-only mount, so the save cannot be created "
                           "there");
    ASSERT_TRUE(PreferenceStore::Open(path));
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 500);
    EXPECT_FALSE(fs::exists(fresh));
}

}  // namespace
