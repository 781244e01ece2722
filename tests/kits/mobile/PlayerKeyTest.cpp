// The player key: random, read back from the save's text, made at the first sign-in and kept from then on.

#include "kits/mobile/PlayerKey.h"

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "kits/mobile/DesktopGamesServices.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/TempDir.h"

namespace {

using mobile::PlayerKey;

TEST(PlayerKeyTest, KeysAreRandomAndTheSavesTextReadsBack) {
    const std::optional<PlayerKey> a = PlayerKey::Make(), b = PlayerKey::Make();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b) << "two keys of 128 random bits are never the same";
    EXPECT_NE(*a, PlayerKey{});
    EXPECT_EQ(a->Text().size(), 32u);
    EXPECT_EQ(PlayerKey::Parse(a->Text()), a);

    const PlayerKey known{{0x00, 0x01, 0x7F, 0x80, 0xAB, 0xCD, 0xEF, 0xFF, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70,
                           0x90}};
    EXPECT_EQ(known.Text(), "00017f80abcdefff1020304050607090");
    EXPECT_EQ(PlayerKey::Parse("00017F80ABCDEFFF1020304050607090"), known) << "either case";
    for (const char* text : {"", "00017f80abcdefff102030405060709", "00017f80abcdefff10203040506070900",
                             "00017f80abcdefff102030405060709g", "00017f80abcdefff1020304050607 90"})
        EXPECT_FALSE(PlayerKey::Parse(text)) << '"' << text << '"';
}

// The profile's first sign-in makes the key; the save keeps it and every later ask gets the same one.
TEST(PlayerKeyTest, TheFirstSignInMakesTheKeyTheSaveKeeps) {
    testing_support::LogCapture log;
    engine::Runtime runtime;
    testing_support::MemoryPrefs prefs;
    testing_support::TempDir dir;
    mobile::DesktopGamesServices services(runtime, dir / "prefs.sqlite", "Ada");
    EXPECT_FALSE(PlayerKey::Stored()) << "no key before anyone signed in";

    services.SignInInteractively(nullptr);
    services.Advance(mobile::DesktopGamesServices::kAnswerDelay);
    ASSERT_TRUE(services.LastSignedInAccount());
    const std::optional<PlayerKey> made = PlayerKey::Stored();
    ASSERT_TRUE(made);
    EXPECT_EQ(engine::PreferenceStore::GetString(PlayerKey::kStoredKey), made->Text());

    services.SignInInteractively(nullptr);
    services.Advance(mobile::DesktopGamesServices::kAnswerDelay);
    EXPECT_EQ(PlayerKey::StoredOrMade(), made) << "signing in again keeps the key";
}

// A save whose key text was damaged gets a new key rather than greeting with a broken one; without a save there is
// no key at all, since names claimed for a key nobody keeps would be lost with it.
TEST(PlayerKeyTest, ADamagedKeyIsReplacedAndNoSaveMeansNoKey) {
    testing_support::LogCapture log;
    engine::Runtime runtime;
    EXPECT_FALSE(PlayerKey::StoredOrMade());
    testing_support::MemoryPrefs prefs;
    engine::PreferenceStore::SetString(PlayerKey::kStoredKey, "not a key");
    const std::optional<PlayerKey> key = PlayerKey::StoredOrMade();
    ASSERT_TRUE(key);
    EXPECT_EQ(PlayerKey::Stored(), key);
}

}  // namespace
