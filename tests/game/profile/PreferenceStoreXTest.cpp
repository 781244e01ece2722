/*
 * Pins down how PreferenceStoreX keeps arrays, colours and booleans in a store of plain values.
 * Arrays and colours become Base64 text of one tag byte and then four bytes per element; booleans
 * become the integers 1 and 0. The tests compare the written text exactly, since saves depend on
 * it, and then feed the readers good, damaged and wrongly typed values. A reader reports bad
 * arrays and colours with one error line and returns an empty result, while the caller's default
 * is kept for an absent key. Every case runs on a backend in memory.
 */
#include "engine/core/Runtime.h"
#include "game/profile/PreferenceStoreX.h"

#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/prefs/PreferenceStore.h"
#include "tests/support/LogCapture.h"

namespace engine {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in Color's namespace. With
// it a failed comparison prints the four channels.
static void PrintTo(const Color& c, std::ostream* out) { *out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }
}  // namespace engine

namespace {

using engine::Color;
using engine::LogLevel;
using engine::PreferenceStore;
using game::PreferenceStoreX;
using Ints = std::vector<std::int32_t>;

constexpr Color kWhite{1, 1, 1, 1};

// The backend in use and the fixture share one Contents object, so a test can change how the
// backend behaves, as with refuseWrites, while the store is open. SetUp runs after the members are
// built, so contents exists by then. The runtime is declared first and is therefore destroyed
// last.
class PreferenceStoreXTest : public ::testing::Test {
protected:
    engine::Runtime runtime;  // owns the save and the resources the case uses
    void SetUp() override { PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>(contents)); }
    void TearDown() override { PreferenceStore::Close(); }
    std::vector<std::string> Errors() const { return engine::Log::Messages(LogLevel::Error); }

    testing_support::LogCapture log;
    std::shared_ptr<engine::MemoryPreferenceBackend::Contents> contents =
        std::make_shared<engine::MemoryPreferenceBackend::Contents>();
};

TEST_F(PreferenceStoreXTest, ArraysAndColoursAreStoredByteForByte) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each
        // writes to the fixed key k that the loop reads back.
        bool (*write)();
        const char* text;
    };
    // The text length follows from the layout. Two integers take 1 + 2 * 4 = 9 bytes and so 12
    // characters; a colour takes 1 + 4 * 4 = 17 bytes and so 24 characters with one padding sign.
    const Case cases[] = {
        {"300, -2", [] { return PreferenceStoreX::SetIntArray("k", Ints{300, -2}); }, "ASwBAAD+////"},
        {"empty", [] { return PreferenceStoreX::SetIntArray("k", Ints{}); }, "AQ=="},
        {"extremes",
         [] {
             return PreferenceStoreX::SetIntArray(
                 "k", Ints{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()});
         },
         "AQAAAID///9/"},
        // 00, then 00 00 80 3F four times.
        {"opaque white", [] { return PreferenceStoreX::SetColor("k", kWhite); }, "AAAAgD8AAIA/AACAPwAAgD8="},
        {"channel order", [] { return PreferenceStoreX::SetColor("k", {0.25f, 0.5f, 0.75f, 1}); },
         "AAAAgD4AAAA/AABAPwAAgD8="},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.write()) << c.name;
        EXPECT_EQ(PreferenceStore::GetString("k"), c.text) << c.name;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PreferenceStoreXTest, ArraysAndColoursReadBackWhatWasWritten) {
    Ints many;
    // The unsigned factor makes the product wrap modulo 2^32 instead of overflowing a signed int,
    // which spreads the values over both signs: i = 1 is stored as -1640531535.
    for (int i = 0; i < 1000; ++i) many.push_back(i * 2654435761u);
    ASSERT_TRUE(PreferenceStoreX::SetIntArray("BestScores", many));
    EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), many);
    ASSERT_TRUE(PreferenceStoreX::SetIntArray("BestScores", Ints{300, -2}));  // the whole value is replaced
    EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), (Ints{300, -2}));

    // The 3.5 lies above the usual 0 to 1 range, so a writer or reader that clamped channels would
    // fail here.
    const Color paint{0.1f, -0.0f, 3.5f, 0.5f};
    ASSERT_TRUE(PreferenceStoreX::SetColor("CarBodyColor", paint));
    EXPECT_EQ(PreferenceStoreX::GetColor("CarBodyColor", kWhite), paint);
    EXPECT_TRUE(Errors().empty());
}

// What the array reader makes of each stored text: the elements, or empty with exactly one error line.
TEST_F(PreferenceStoreXTest, IntArrayReaderTable) {
    const std::string corrupt = "Corrupt preference file for BestScores";
    const std::string notInts = "BestScores is not a Int32 array";
    struct Case {
        const char* text;
        Ints expected;
        std::string error;  ///< empty: no error line
    };
    // Two kinds of failure are told apart. Text that is not valid Base64, or whose bytes are not
    // one tag plus a multiple of four, is corrupt: 6 bytes leave 5 after the tag. Text of a sound
    // shape with another tag is reported as not being an Int32 array.
    const Case cases[] = {
        {"ASwBAAD+////", {300, -2}, ""},
        {"AQ==", {}, ""},               // the tag alone: an empty array
        {"AQIDBAUG", {}, corrupt},      // 6 bytes
        {"AAAA", {}, corrupt},          // 3 bytes
        {"", {}, corrupt},              // no bytes at all
        {"ACwBAAD+////", {}, notInts},  // tag 0: floats
        {"AiwBAAD+////", {}, notInts},  // tag 2
        {"AS*BAAD+////", {}, corrupt},  // not Base64
        {"ASwBAAD+///", {}, corrupt},   // bad length
        {"AQ=", {}, corrupt},           // bad padding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The log is emptied for each row, so the comparison below proves exactly one error line,
        // or none, for this text alone.
        engine::Log::ClearMemory();
        ASSERT_TRUE(PreferenceStore::SetString("BestScores", c.text));
        EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), c.expected);
        EXPECT_EQ(Errors(), c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
        EXPECT_EQ(PreferenceStore::GetString("BestScores"), c.text);  // reading never rewrites the value
    }
}

TEST_F(PreferenceStoreXTest, ValuesOfAnotherPlainKindReadAsCorrupt) {
    ASSERT_TRUE(PreferenceStore::SetInt("BestScores", 300));
    // A key that exists but holds a plain number is treated like damaged text, not like an absent
    // key. That is why the colour below comes back as Color{} and not as the white passed in as
    // default.
    EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), Ints{});
    ASSERT_TRUE(PreferenceStore::SetFloat("CarBodyColor", 1.0f));
    EXPECT_EQ(PreferenceStoreX::GetColor("CarBodyColor", kWhite), Color{});
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Corrupt preference file for BestScores",
                                                  "Corrupt preference file for CarBodyColor"}));
}

TEST_F(PreferenceStoreXTest, ColourReaderTable) {
    struct Case {
        const char* name;
        const char* text;  ///< nullptr: key absent
        Color expected;
        std::string error;
    };
    // A colour needs at least four floats. Three (13 bytes) give Color{} without an error line,
    // and with five (21 bytes) the first four are used and the last is ignored. The default,
    // white, is returned only when the key is absent.
    const Case cases[] = {
        {"absent", nullptr, kWhite, ""},
        {"three floats", "AAAAgD4AAAA/AABAPw==", {}, ""},
        {"five floats", "AAAAgD4AAAA/AABAPwAAgD8AAABA", {0.25f, 0.5f, 0.75f, 1}, ""},
        {"an int array", "ASwBAAD+////", {}, "CarBodyColor is not a Float array"},
        {"corrupt", "AAAAgD4AAAA/AABA", {}, "Corrupt preference file for CarBodyColor"},
        {"not Base64", "AAAAgD8AAIA/AACAPwAAgD8", {}, "Corrupt preference file for CarBodyColor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceStore::Close();
        // A new backend with contents of its own replaces the previous row's, so the row without a
        // text really has no key.
        PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>());
        engine::Log::ClearMemory();
        if (c.text) {
            ASSERT_TRUE(PreferenceStore::SetString("CarBodyColor", c.text));
        }
        EXPECT_EQ(PreferenceStoreX::GetColor("CarBodyColor", kWhite), c.expected);
        EXPECT_EQ(Errors(), c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    }
}

TEST_F(PreferenceStoreXTest, BooleansAreTrueOnlyForAStoredOne) {
    struct Case {
        std::optional<std::int32_t> stored;  ///< nullopt: key absent
        bool def;
        bool expected;
    };
    // Only a stored 1 reads as true. Other stored numbers, such as 2 or -1, read as false even
    // when the default is true; the default decides only when there is no key.
    const Case cases[] = {
        {1, false, true}, {0, true, false},  {2, true, false},       {2, false, false},
        {-1, true, false}, {std::nullopt, true, true}, {std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>());
        if (c.stored) {
            ASSERT_TRUE(PreferenceStore::SetInt("LensFlare", *c.stored));
        }
        EXPECT_EQ(PreferenceStoreX::GetBool("LensFlare", c.def), c.expected)
            << (c.stored ? std::to_string(*c.stored) : "absent") << " default " << c.def;
    }
    ASSERT_TRUE(PreferenceStoreX::SetBool("Shadows", true));
    // The default of -1 can be neither stored form, so a result of 1 or 0 proves that the key was
    // written.
    EXPECT_EQ(PreferenceStore::GetInt("Shadows", -1), 1);
    ASSERT_TRUE(PreferenceStoreX::SetBool("Shadows", false));
    EXPECT_EQ(PreferenceStore::GetInt("Shadows", -1), 0);
    EXPECT_FALSE(PreferenceStoreX::GetBool("Shadows", true));
}

TEST_F(PreferenceStoreXTest, RefusedWritesReturnFalseAndKeepTheStoredValues) {
    ASSERT_TRUE(PreferenceStoreX::SetIntArray("BestScores", Ints{1, 2}));
    ASSERT_TRUE(PreferenceStoreX::SetColor("CarBodyColor", {0.5f, 0.5f, 0.5f, 1}));
    ASSERT_TRUE(PreferenceStoreX::SetBool("SkipIntro", true));
    // Set only after the three good writes. From here the setters must pass the refusal on as
    // false, and the readers must still return the earlier values.
    contents->refuseWrites = true;

    EXPECT_FALSE(PreferenceStoreX::SetIntArray("BestScores", Ints{3}));
    EXPECT_FALSE(PreferenceStoreX::SetColor("CarBodyColor", kWhite));
    EXPECT_FALSE(PreferenceStoreX::SetBool("SkipIntro", false));
    EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), (Ints{1, 2}));
    EXPECT_EQ(PreferenceStoreX::GetColor("CarBodyColor", kWhite), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(PreferenceStoreX::GetBool("SkipIntro", false));
}

}  // namespace
