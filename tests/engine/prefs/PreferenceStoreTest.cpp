#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::LogLevel;
using engine::PreferenceStore;
using engine::PreferenceValue;
using Contents = engine::MemoryPreferenceBackend::Contents;

// The store over the memory stand-in; `contents` is what the file would hold, so a test can tell what reads show
// from what was made durable.
class PreferenceStoreTest : public ::testing::Test {
protected:
    engine::Runtime runtime;  // owns the save and the resources the case uses
    void SetUp() override { Reopen(); }
    void TearDown() override { PreferenceStore::Close(); }
    void Reopen() { PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>(contents)); }
    std::optional<PreferenceValue> Durable(const std::string& key) const {
        auto it = contents->entries.find(key);
        return it == contents->entries.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<std::string> Errors() const { return engine::Log::Messages(LogLevel::Error); }

    testing_support::LogCapture log;
    std::shared_ptr<Contents> contents = std::make_shared<Contents>();
};

enum class Kind { Int, Float, Text };

void WriteKind(Kind kind, const std::string& key) {
    switch (kind) {
        case Kind::Int: ASSERT_TRUE(PreferenceStore::SetInt(key, 7)); break;
        case Kind::Float: ASSERT_TRUE(PreferenceStore::SetFloat(key, 2.5f)); break;
        case Kind::Text: ASSERT_TRUE(PreferenceStore::SetString(key, "seven")); break;
    }
}

// The reader of the kind written last sees the value, and so does one of another kind that holds it without
// loss (the int 7 as the float 7); every other reader gets its own default.
void ExpectOnlyKind(Kind kind, const std::string& key) {
    EXPECT_TRUE(PreferenceStore::HasKey(key));
    EXPECT_EQ(PreferenceStore::GetInt(key, -3), kind == Kind::Int ? 7 : -3);
    EXPECT_EQ(PreferenceStore::GetFloat(key, -3.0f), kind == Kind::Float ? 2.5f : kind == Kind::Int ? 7.0f : -3.0f);
    EXPECT_EQ(PreferenceStore::GetString(key, "none"), kind == Kind::Text ? "seven" : "none");
}

TEST_F(PreferenceStoreTest, AKeyHoldsTheKindWrittenLast) {
    const Kind kinds[] = {Kind::Int, Kind::Float, Kind::Text};
    for (Kind first : kinds)
        for (Kind second : kinds) {
            const std::string key = "k" + std::to_string(int(first)) + std::to_string(int(second));
            SCOPED_TRACE(key);
            WriteKind(first, key);
            ExpectOnlyKind(first, key);
            WriteKind(second, key);
            ExpectOnlyKind(second, key);
        }
    Reopen();  // and the durable entries agree with what reads showed
    for (Kind first : kinds)
        for (Kind second : kinds) ExpectOnlyKind(second, "k" + std::to_string(int(first)) + std::to_string(int(second)));
    EXPECT_TRUE(Errors().empty());
    // Every value the new kind's reader could not give back was kept before it was replaced; the int 7 under a
    // float's write was read as it is, and is not.
    std::vector<std::string> aside;
    for (const Contents::Aside& kept : contents->aside) aside.push_back(kept.key + ": " + kept.found);
    EXPECT_EQ(aside, (std::vector<std::string>{"k02: the int 7", "k10: the float 2.5", "k12: the float 2.5",
                                               "k20: the text 'seven'", "k21: the text 'seven'"}));
}

TEST_F(PreferenceStoreTest, AbsentKeysGiveTheCallersDefaults) {
    EXPECT_FALSE(PreferenceStore::HasKey("SelectedLevelIndex"));
    EXPECT_EQ(PreferenceStore::GetInt("SelectedLevelIndex", 1), 1);
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 0);
    EXPECT_EQ(PreferenceStore::GetFloat("MasterVolume", 1.0f), 1.0f);
    EXPECT_EQ(PreferenceStore::GetString("Name"), "");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PreferenceStoreTest, RefusedWritesReturnFalseAndLeaveReadsAsTheyWere) {
    ASSERT_TRUE(PreferenceStore::SetInt("Currency", 500));
    ASSERT_TRUE(PreferenceStore::SetString("Name", "old"));
    contents->refuseWrites = true;

    EXPECT_FALSE(PreferenceStore::SetInt("Currency", 900));
    EXPECT_FALSE(PreferenceStore::SetFloat("Name", 1.5f));  // a refused kind change keeps the old kind too
    EXPECT_FALSE(PreferenceStore::SetString("Fresh", "x"));
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 500);
    EXPECT_EQ(PreferenceStore::GetString("Name"), "old");
    EXPECT_FALSE(PreferenceStore::HasKey("Fresh"));

    ASSERT_EQ(Errors().size(), 3u);
    for (const engine::LogLine& line : engine::Log::Lines()) EXPECT_EQ(line.tag, "prefs");
    EXPECT_NE(Errors()[0].find("Currency"), std::string::npos) << Errors()[0];

    contents->refuseWrites = false;
    Reopen();
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 500);
    EXPECT_FALSE(PreferenceStore::HasKey("Fresh"));
}

TEST_F(PreferenceStoreTest, WithoutAnOpenStoreEveryWriteFailsLoudly) {
    PreferenceStore::Close();
    EXPECT_FALSE(PreferenceStore::IsOpen());
    EXPECT_FALSE(PreferenceStore::SetInt("Currency", 1));
    EXPECT_FALSE(PreferenceStore::SetFloat("MasterVolume", 0.5f));
    EXPECT_FALSE(PreferenceStore::SetString("Name", "x"));
    EXPECT_EQ(Errors().size(), 3u);
    EXPECT_EQ(PreferenceStore::GetInt("Currency", 4), 4);
    EXPECT_FALSE(PreferenceStore::HasKey("Name"));
    EXPECT_TRUE(contents->entries.empty());
}

TEST_F(PreferenceStoreTest, BatchCommitsItsWritesTogetherAndReadsSeeThemBefore) {
    std::vector<std::string> told;  // what waited for the commit, with what the file held when it ran
    const auto tell = [&](std::string what) {
        PreferenceStore::AfterCommit(
            [&, what] { told.push_back(what + (Durable("Currency") ? " stored" : " unstored")); });
    };
    {
        PreferenceStore::Batch batch;
        ASSERT_TRUE(PreferenceStore::SetInt("Currency", 10));
        tell("outer");
        ASSERT_TRUE(PreferenceStore::SetString("Name", "a"));
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 10);
        EXPECT_TRUE(PreferenceStore::HasKey("Name"));
        {
            PreferenceStore::Batch inner;  // joins the outer batch: ending it stores nothing yet
            ASSERT_TRUE(PreferenceStore::SetInt("Currency", 11));
            tell("inner");
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_TRUE(told.empty()) << "told before the outer batch committed";
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 11);
        EXPECT_FALSE(Durable("Currency"));
        EXPECT_FALSE(Durable("Name"));
        EXPECT_TRUE(batch.Commit());
        EXPECT_TRUE(batch.Commit());  // a second call reports the same outcome
    }
    EXPECT_EQ(told, (std::vector<std::string>{"outer stored", "inner stored"}));
    tell("alone");  // outside a batch there is nothing to wait for
    EXPECT_EQ(told.back(), "alone stored");
    EXPECT_EQ(Durable("Currency"), PreferenceValue(11));
    EXPECT_EQ(Durable("Name"), PreferenceValue(std::string("a")));
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 11);
    EXPECT_TRUE(Errors().empty());
}

// However a batch goes wrong, reads afterwards show what the file holds: the values from before the batch.
TEST_F(PreferenceStoreTest, AFailedBatchLeavesNoneOfItsWrites) {
    struct Case {
        const char* name;
        void (*failInside)(Contents&);  ///< runs after the first write of the batch
        bool (*end)(PreferenceStore::Batch&, Contents&);
    };
    const Case cases[] = {
        {"commit refused",
         [](Contents&) { EXPECT_TRUE(PreferenceStore::SetInt("Second", 2)); },
         [](PreferenceStore::Batch& batch, Contents& c) {
             c.refuseWrites = true;
             return batch.Commit();
         }},
        {"write refused inside",
         [](Contents& c) {
             c.refuseWrites = true;
             EXPECT_FALSE(PreferenceStore::SetInt("Second", 2));
             c.refuseWrites = false;
             EXPECT_FALSE(PreferenceStore::SetInt("Third", 3));  // the batch is already lost
         },
         [](PreferenceStore::Batch& batch, Contents&) { return batch.Commit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contents = std::make_shared<Contents>();
        Reopen();
        ASSERT_TRUE(PreferenceStore::SetInt("Currency", 1));
        engine::Log::ClearMemory();
        int told = 0;
        {
            PreferenceStore::Batch batch;
            ASSERT_TRUE(PreferenceStore::SetInt("Currency", 99));
            PreferenceStore::AfterCommit([&] { ++told; });
            c.failInside(*contents);
            EXPECT_FALSE(c.end(batch, *contents));
        }
        EXPECT_EQ(told, 0) << "what waited for a rolled back batch ran";
        contents->refuseWrites = false;
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 1);
        for (const char* key : {"Second", "Third"}) {
            EXPECT_FALSE(PreferenceStore::HasKey(key)) << key;
            EXPECT_FALSE(Durable(key)) << key;
        }
        EXPECT_EQ(Durable("Currency"), PreferenceValue(1));
        EXPECT_FALSE(Errors().empty());
        EXPECT_TRUE(PreferenceStore::SetInt("After", 5));  // the store works on after a failed batch
        EXPECT_EQ(Durable("After"), PreferenceValue(5));
        {
            PreferenceStore::Batch next;  // and the next batch tells only its own
            PreferenceStore::AfterCommit([&] { told += 10; });
            EXPECT_TRUE(next.Commit());
        }
        EXPECT_EQ(told, 10);
    }
}

// Another connection to the same entries (a second game process) commits after the store loaded them.
TEST_F(PreferenceStoreTest, ABatchReadsWhatAnotherConnectionCommittedOrIsRefusedWhenItCannot) {
    ASSERT_TRUE(PreferenceStore::SetInt("Currency", 100));
    engine::MemoryPreferenceBackend other(contents);
    ASSERT_TRUE(other.Write("Currency", std::int32_t{400}));
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 100);
    {
        PreferenceStore::Batch batch;
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 400);
        ASSERT_TRUE(PreferenceStore::SetInt("Currency", PreferenceStore::GetInt("Currency") + 1));
        ASSERT_TRUE(batch.Commit());
    }
    EXPECT_EQ(Durable("Currency"), PreferenceValue(401));
    EXPECT_TRUE(Errors().empty());

    ASSERT_TRUE(other.Write("Currency", std::int32_t{900}));
    contents->refuseReads = true;
    {
        PreferenceStore::Batch batch;
        EXPECT_FALSE(PreferenceStore::SetInt("Currency", 5));  // would overwrite a value it could not read
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(Durable("Currency"), PreferenceValue(900));
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0], "Could not read the changes another program made to memory: reads are refused; the batch "
                           "is refused");
}

TEST_F(PreferenceStoreTest, ABatchLeftByAnExceptionIsRolledBack) {
    try {
        PreferenceStore::Batch batch;
        PreferenceStore::SetInt("Currency", 99);
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(PreferenceStore::HasKey("Currency"));
    EXPECT_TRUE(contents->entries.empty());
}

TEST_F(PreferenceStoreTest, ClosingInsideABatchDropsItAndTheNextStoreIsNotBatched) {
    {
        PreferenceStore::Batch batch;
        ASSERT_TRUE(PreferenceStore::SetInt("Currency", 99));
        PreferenceStore::Close();
        EXPECT_EQ(Errors().size(), 1u);
        auto next = std::make_shared<Contents>();
        PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>(next));
        ASSERT_TRUE(PreferenceStore::SetInt("Fresh", 1));
        EXPECT_EQ(next->entries.count("Fresh"), 1u);  // durable at once: the dropped batch does not reach it
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_TRUE(contents->entries.empty());
}

TEST(PreferenceStoreDefaultPath, FollowsXdgDataHomeOrFallsBackToHome) {
    struct Case {
        const char* xdg;  ///< nullptr: unset
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/data/xdg/countersteer/prefs.sqlite"},
        {"", "/home/player/.local/share/countersteer/prefs.sqlite"},
        {nullptr, "/home/player/.local/share/countersteer/prefs.sqlite"},
        {"relative/dir", "/home/player/.local/share/countersteer/prefs.sqlite"},
    };
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    };
    const std::optional<std::string> home = saved("HOME"), xdg = saved("XDG_DATA_HOME");
    setenv("HOME", "/home/player", 1);
    for (const Case& c : cases) {
        if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
        else unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(PreferenceStore::DefaultPath(), std::filesystem::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
    restore("HOME", home);
    restore("XDG_DATA_HOME", xdg);
}

// The keep-aside goes with the write it protects: judged on the file as the batch's lock holds it (another game
// process may have damaged or repaired the value since this one loaded), and gone with the write when the batch
// fails.
TEST_F(PreferenceStoreTest, AValueIsKeptAsideInTheTransactionOfTheWriteOverIt) {
    struct Case {
        const char* what;
        PreferenceValue loaded;     ///< what this process loaded
        PreferenceValue meanwhile;  ///< what another process committed before the write
        bool commitRefused;
        std::vector<std::string> aside;  ///< committed kept-aside values after the write of 690
        std::int32_t durable;            ///< Currency in the file after it
    };
    const Case cases[] = {
        {"damaged meanwhile", std::int32_t{5000}, std::string("lots"), false, {"Currency: the text 'lots'"}, 690},
        {"repaired meanwhile", std::string("lots"), std::int32_t{5000}, false, {}, 690},
        {"damaged, and the commit refused", std::string("lots"), std::string("lots"), true, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *contents = Contents{};
        contents->entries.insert_or_assign("Currency", c.loaded);
        Reopen();
        engine::MemoryPreferenceBackend other(contents);
        ASSERT_TRUE(other.Write("Currency", c.meanwhile));
        {
            PreferenceStore::Batch batch;
            ASSERT_TRUE(PreferenceStore::SetInt("Currency", 690));
            contents->refuseWrites = c.commitRefused;
            EXPECT_EQ(batch.Commit(), !c.commitRefused);
            contents->refuseWrites = false;
        }
        std::vector<std::string> aside;
        for (const Contents::Aside& kept : contents->aside) aside.push_back(kept.key + ": " + kept.found);
        EXPECT_EQ(aside, c.aside);
        const auto* durable = std::get_if<std::int32_t>(&contents->entries.at("Currency"));
        EXPECT_EQ(durable ? *durable : -1, c.durable);
        if (c.commitRefused) {  // and the next write still keeps the value aside, as it is still there
            ASSERT_TRUE(PreferenceStore::SetInt("Currency", 690));
            ASSERT_EQ(contents->aside.size(), 1u);
            EXPECT_EQ(contents->aside[0].value, PreferenceValue(std::string("lots")));
        }
    }
}

}  // namespace
