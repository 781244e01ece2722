#include "game/profile/StoredKeys.h"

#include <set>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "kits/mobile/PlayerKey.h"
#include "kits/multiplayer/ConnectionSettings.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/support/MemoryPrefs.h"

namespace engine {
static void PrintTo(const Color& c, std::ostream* out) {
    *out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace engine

namespace {

namespace keys = game::keys;
using engine::PreferenceStore;
using Fallback = std::variant<std::monostate, std::int32_t, float, bool, engine::Color>;

/// One declared key beside the spelling saves hold and what a read of a fresh save must give.
struct Pinned {
    std::string declared;
    Fallback declaredFallback;
    std::string_view spelled;
    Fallback fallback;
};

template <class T, class Name>
Pinned Pin(const keys::StoredKey<T, Name>& key, std::string_view spelled, std::type_identity_t<T> fallback) {
    return {std::string(key.name), key.fallback, spelled, fallback};
}
Pinned Pin(const keys::StoredIntList& key, std::string_view spelled) {
    return {std::string(key.name), {}, spelled, {}};
}
/// A kit's key: the kit reads it with its own checks, so only the spelling is pinned here.
Pinned Pin(std::string_view kitKey, std::string_view spelled) { return {std::string(kitKey), {}, spelled, {}}; }

// Saves already out there hold these spellings: a row that fails means a renamed key, i.e. a setting, a purchase
// or a score that every player loses on updating. Change the declaration back, never the row.
TEST(StoredKeysTest, EveryKeyIsSpelledAndDefaultedAsSavesHoldIt) {
    using multiplayer::ConnectionSettings;
    using vehicle::VehicleSpawner;
    const Pinned rows[] = {
        Pin(keys::SelectedPlayerCarIndex, "SelectedPlayerCarIndex", 0),
        Pin(keys::SelectedMode, "SelectedMode", 0),
        Pin(keys::SelectedLevelIndex, "SelectedLevelIndex", 2),
        Pin(keys::SkipIntro, "SkipIntro", false),
        Pin(keys::MasterVolume, "MasterVolume", 1.0f),
        Pin(keys::MusicVolume, "MusicVolume", 1.0f),
        Pin(keys::ControllerType, "ControllerType", 0),
        Pin(keys::OnScreenControls, "OnScreenControls", false),
        Pin(keys::DrawDistance, "DrawDistance", 300),
        Pin(keys::AdsOff, "AdsOff", false),
        Pin(keys::LensFlare, "LensFlare", true),
        Pin(keys::Bloom, "Bloom", true),
        Pin(keys::MotionBlur, "MotionBlur", true),
        Pin(keys::AO, "AO", true),
        Pin(keys::AntiAliasing, "AntiAliasing", true),
        Pin(keys::Shadows, "Shadows", false),
        Pin(keys::SSR, "SSR", false),
        Pin(keys::RTReflections, "RTReflections", false),
        Pin(keys::WindowPlace, "WindowPlace"),
        Pin(keys::TotalPoints, "TotalPoints", 0),
        Pin(keys::BestScore, "BestScore", 0),
        Pin(keys::BestScores, "BestScores"),
        Pin(keys::Currency, "Currency", 0),
        Pin(keys::TrackBest(3), "TrackBest3", 0),
        Pin(keys::AchievementUnlocked("Off the Map"), "Achievement Unlocked: Off the Map", false),
        Pin(keys::AchievementSweepMark("Off the Map"), "Off the Map", false),
        Pin(keys::Owned("Quillon"), "QuillonOwned", false),
        Pin(keys::OwnedWheel(49), "OwnedWheel49", false),
        Pin(keys::OwnedColor(0), "OwnedColor0", false),
        Pin(keys::BodyColor("Quillon"), "QuillonBodyColor", engine::Color{1.0f, 1.0f, 1.0f, 1.0f}),
        Pin(keys::SelectedWheel("Quillon"), "QuillonSelectedWheel", 0),
        Pin(ConnectionSettings::kAddressKey, "OnlineServerAddress"),
        Pin(ConnectionSettings::kPortKey, "OnlineServerPort"),
        Pin(mobile::PlayerKey::kStoredKey, "OnlinePlayerKey"),
        Pin(VehicleSpawner::kCounterSteerAssistKey, "Vehicle.CounterSteerAssist"),
        Pin(VehicleSpawner::TuningKey("Quillon", VehicleSpawner::kTopSpeedField), "Quillon.Tuning.TopSpeed"),
        Pin(VehicleSpawner::TuningKey("Quillon", VehicleSpawner::kTractionAssistanceField),
            "Quillon.Tuning.TractionAssistance"),
        Pin(VehicleSpawner::TuningKey("Quillon", VehicleSpawner::kBrakeTorqueField), "Quillon.Tuning.BrakeTorque"),
    };
    std::set<std::string> distinct;
    for (const Pinned& row : rows) {
        EXPECT_EQ(row.declared, row.spelled);
        EXPECT_EQ(row.declaredFallback, row.fallback) << row.spelled;
        EXPECT_TRUE(distinct.insert(row.declared).second) << row.declared << " is declared twice: two values, one key";
    }
}

class StoredKeysAccessTest : public ::testing::Test {
protected:
    engine::Runtime runtime;  // owns the save the case uses
    testing_support::MemoryPrefs prefs;
};

// The accessors write what the game wrote before them, key by key, so old saves and old readers agree.
TEST_F(StoredKeysAccessTest, WritesUseTheEncodingsSavesHold) {
    ASSERT_TRUE(keys::Set(keys::Owned("Quillon"), true));
    EXPECT_EQ(PreferenceStore::GetInt("QuillonOwned", -1), 1);  // a mark is the int 1
    ASSERT_TRUE(keys::Set(keys::Shadows, false));
    EXPECT_EQ(PreferenceStore::GetInt("Shadows", -1), 0);
    ASSERT_TRUE(keys::Set(keys::MasterVolume, 0.25f));
    EXPECT_EQ(PreferenceStore::GetFloat("MasterVolume", -1.0f), 0.25f);
    ASSERT_TRUE(keys::Set(keys::SelectedWheel("Quillon"), 4));
    EXPECT_EQ(PreferenceStore::GetInt("QuillonSelectedWheel", -1), 4);
    ASSERT_TRUE(keys::Set(keys::BodyColor("Quillon"), {1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(PreferenceStore::GetString("QuillonBodyColor"), "AAAAgD8AAIA/AACAPwAAgD8=");  // four floats, tag 0
    const std::int32_t scores[] = {300, -2};
    ASSERT_TRUE(keys::Set(keys::BestScores, scores));
    EXPECT_EQ(PreferenceStore::GetString("BestScores"), "ASwBAAD+////");  // tag 1, little-endian ints
}

TEST_F(StoredKeysAccessTest, ReadsGiveTheStoredValueElseTheFallbackElseTheCallersOwn) {
    EXPECT_EQ(keys::Get(keys::DrawDistance), 300);
    EXPECT_EQ(keys::Get(keys::SelectedLevelIndex, -1), -1);
    EXPECT_TRUE(keys::Get(keys::LensFlare));
    EXPECT_FALSE(keys::Has(keys::OwnedColor(3)));
    EXPECT_TRUE(keys::Get(keys::BestScores).empty());
    const engine::Color ownPaint{0.5f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(keys::Get(keys::BodyColor("Quillon"), ownPaint), ownPaint);

    PreferenceStore::SetInt("SelectedLevelIndex", 3);
    EXPECT_EQ(keys::Get(keys::SelectedLevelIndex, -1), 3);
    PreferenceStore::SetInt("LensFlare", 2);  // only 1 is true, as before
    EXPECT_FALSE(keys::Get(keys::LensFlare));
    PreferenceStore::SetFloat("DrawDistance", 120.0f);  // another kind that holds a whole number: that number
    EXPECT_EQ(keys::Get(keys::DrawDistance), 120);
    PreferenceStore::SetFloat("DrawDistance", 120.5f);  // one that does not: the fallback
    EXPECT_EQ(keys::Get(keys::DrawDistance), 300);
    PreferenceStore::SetString("OwnedColor3", "anything");  // a mark counts with a value of any kind
    EXPECT_TRUE(keys::Has(keys::OwnedColor(3)));
}

}  // namespace
