#pragma once
// Every key the game keeps in the save, with the kind of value it holds and what a read gives while it is absent.
// This is the one place to add a stored key: a new one gets its line here and its row in the spelling table of
// StoredKeysTest. A player's save outlives every version of the game, so what is written here never changes once
// shipped: not a key's spelling (a renamed key is a lost setting or a lost purchase), not its kind, not the
// encoding PreferenceStoreX gives it.
//
// Sections: 1. the key types and their accessors  2. choices made in the menu  3. options  4. progress and coins
// 5. the garage's purchases and looks  6. keys the kits keep for themselves

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Color.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/profile/PreferenceStoreX.h"

namespace game::keys {

// --- 1. The key types and their accessors ----------------------------------------------------------------------

/// One stored value: its key as spelled in the save and what a read gives while the key is absent or holds a
/// value that does not convert to its kind (the store reads a whole float or a numeric text as an int). T is the value's kind: std::int32_t and float as the store keeps them, bool as the int 1 or 0,
/// engine::Color as PreferenceStoreX's four-float array.
template <class T, class Name = std::string_view>
struct StoredKey {
    Name name;
    T fallback;
};

/// A key built at run time from a car's name, an index or an achievement's name.
template <class T>
using ComposedKey = StoredKey<T, std::string>;

/// A list of whole numbers in PreferenceStoreX's encoding; reads as empty while absent or unreadable.
struct StoredIntList {
    std::string_view name;
};

/// The stored value, or `fallback` in place of the key's own: for the few readers that want another answer
/// for a missing key.
template <class T, class Name>
T Get(const StoredKey<T, Name>& key, const std::type_identity_t<T>& fallback) {
    if constexpr (std::is_same_v<T, std::int32_t>)
        return engine::PreferenceStore::GetInt(key.name, fallback);
    else if constexpr (std::is_same_v<T, float>)
        return engine::PreferenceStore::GetFloat(key.name, fallback);
    else if constexpr (std::is_same_v<T, bool>)
        return PreferenceStoreX::GetBool(key.name, fallback);
    else {
        static_assert(std::is_same_v<T, engine::Color>, "a stored key holds an int, a float, a bool or a colour");
        return PreferenceStoreX::GetColor(key.name, fallback);
    }
}

/// The stored value, or the key's fallback.
template <class T, class Name>
T Get(const StoredKey<T, Name>& key) {
    return Get(key, key.fallback);
}

/// Stores the value in the key's encoding. False when the store refused the write (logged by the store).
template <class T, class Name>
bool Set(const StoredKey<T, Name>& key, const std::type_identity_t<T>& value) {
    if constexpr (std::is_same_v<T, std::int32_t>)
        return engine::PreferenceStore::SetInt(key.name, value);
    else if constexpr (std::is_same_v<T, float>)
        return engine::PreferenceStore::SetFloat(key.name, value);
    else if constexpr (std::is_same_v<T, bool>)
        return PreferenceStoreX::SetBool(key.name, value);
    else {
        static_assert(std::is_same_v<T, engine::Color>, "a stored key holds an int, a float, a bool or a colour");
        return PreferenceStoreX::SetColor(key.name, value);
    }
}

/// True when the save holds the key with a value of any kind: what the purchase and unlock marks are read by.
template <class T, class Name>
bool Has(const StoredKey<T, Name>& key) {
    return engine::PreferenceStore::HasKey(key.name);
}

inline std::vector<std::int32_t> Get(const StoredIntList& key) { return PreferenceStoreX::GetIntArray(key.name); }
inline bool Set(const StoredIntList& key, std::span<const std::int32_t> values) {
    return PreferenceStoreX::SetIntArray(key.name, values);
}

// --- 2. Choices made in the menu --------------------------------------------------------------------------------

/// The garage's chosen car: an index into the car catalogue (PlayerCars). A race given one that names no owned
/// car drives car 0 or the first owned car instead.
inline constexpr StoredKey<std::int32_t> SelectedPlayerCarIndex{"SelectedPlayerCarIndex", 0};
/// The race mode chosen in the menu: 0 offline, 1 online; a race given another value spawns no car.
inline constexpr StoredKey<std::int32_t> SelectedMode{"SelectedMode", 0};
/// The chosen track's scene build index; the first track (build index 2) opens while none is chosen. The track
/// cards read it with -1 instead, so that no card is marked chosen on a fresh save.
inline constexpr StoredKey<std::int32_t> SelectedLevelIndex{"SelectedLevelIndex", 2};
/// Whether an offline race skips its intro: the count-down is not waited for.
inline constexpr StoredKey<bool> SkipIntro{"SkipIntro", false};

// --- 3. Options -------------------------------------------------------------------------------------------------

/// The volume of every sound, 0..1.
inline constexpr StoredKey<float> MasterVolume{"MasterVolume", 1.0f};
/// The music's share of the master volume, 0..1.
inline constexpr StoredKey<float> MusicVolume{"MusicVolume", 1.0f};
/// The touch-screen steering scheme, 0..3: touch buttons, tilt, steering wheel, joystick (the vehicle kit's
/// MobileController).
inline constexpr StoredKey<std::int32_t> ControllerType{"ControllerType", 0};
/// Whether the chosen scheme's on-screen controls are shown, on a desktop too (picked in the options; a touch
/// screen shows them whatever this says).
inline constexpr StoredKey<bool> OnScreenControls{"OnScreenControls", false};
/// (m) How far the cameras see and where a foggy track's fog ends; the options slider's value in whole metres.
inline constexpr StoredKey<std::int32_t> DrawDistance{"DrawDistance", 300};
/// Banners and interstitials turned off; rewarded ads stay, the player asks for those.
inline constexpr StoredKey<bool> AdsOff{"AdsOff", false};
/// The camera effects, each on or off.
inline constexpr StoredKey<bool> LensFlare{"LensFlare", true};
inline constexpr StoredKey<bool> Bloom{"Bloom", true};
inline constexpr StoredKey<bool> MotionBlur{"MotionBlur", true};
inline constexpr StoredKey<bool> AO{"AO", true};  ///< ambient occlusion
inline constexpr StoredKey<bool> AntiAliasing{"AntiAliasing", true};
inline constexpr StoredKey<bool> Shadows{"Shadows", false};              ///< the sun's shadows
inline constexpr StoredKey<bool> SSR{"SSR", false};                      ///< screen-space reflections
inline constexpr StoredKey<bool> RTReflections{"RTReflections", false};  ///< the high-quality reflections
/// Where the player left the game's window: x, y, width, height in screen units; absent while it was never
/// shown, or was left full screen or maximised.
inline constexpr StoredIntList WindowPlace{"WindowPlace"};

// --- 4. Progress and coins --------------------------------------------------------------------------------------

/// Drift points over every finished race, in whole points; a sum beyond the 32-bit range stays at its end.
inline constexpr StoredKey<std::int32_t> TotalPoints{"TotalPoints", 0};
/// The best race score on any track (whole points, rounded up); the games services' leaderboard is given it.
inline constexpr StoredKey<std::int32_t> BestScore{"BestScore", 0};
/// Every finished race's score (whole points, rounded up), in the order of the finishes.
inline constexpr StoredIntList BestScores{"BestScores"};
/// The coin balance; a purchase larger than it leaves it negative.
inline constexpr StoredKey<std::int32_t> Currency{"Currency", 0};

/// One track's best race score (whole points, rounded up): "TrackBest" and the track's scene build index.
inline ComposedKey<std::int32_t> TrackBest(int buildIndex) { return {"TrackBest" + std::to_string(buildIndex), 0}; }
/// The mark of an unlocked achievement, "Achievement Unlocked: " and its catalogue name: stored as true when
/// it is unlocked, read for its presence.
inline ComposedKey<bool> AchievementUnlocked(const std::string& achievementName) {
    return {"Achievement Unlocked: " + achievementName, false};
}
/// The achievement's catalogue name alone: a value of any kind under it makes the start-up sweep unlock the
/// achievement (once unlocked, the mark above is stored too). The game itself never writes it.
inline ComposedKey<bool> AchievementSweepMark(const std::string& achievementName) { return {achievementName, false}; }

// --- 5. The garage's purchases and looks ------------------------------------------------------------------------

/// A bought car's mark, its object's name and "Owned": stored as true when bought (free and unlocked cars get it
/// on show in the garage). Ownership asks for true; the every-car achievement and the unlocked list ask only
/// whether the key is there.
inline ComposedKey<bool> Owned(const std::string& carName) { return {carName + "Owned", false}; }
/// A bought wheel set's mark, "OwnedWheel" and its index in the wheel catalogue: stored as true, read for its
/// presence.
inline ComposedKey<bool> OwnedWheel(std::int64_t wheelIndex) {
    return {"OwnedWheel" + std::to_string(wheelIndex), false};
}
/// A bought paint's mark, "OwnedColor" and the paint's number (pickedColor, 0..8): stored as true, read for its
/// presence.
inline ComposedKey<bool> OwnedColor(std::int64_t paintIndex) {
    return {"OwnedColor" + std::to_string(paintIndex), false};
}
/// A car's body paint, its object's name and "BodyColor" (red, green, blue, alpha, 0..1 each; the orange paint
/// has an alpha of 1.5). Readers pass the car's own paint for a car never painted; white is what a car shows
/// whose template has none.
inline ComposedKey<engine::Color> BodyColor(const std::string& carName) {
    return {carName + "BodyColor", engine::Color{1.0f, 1.0f, 1.0f, 1.0f}};
}
/// The wheel set fitted to a car, its object's name and "SelectedWheel": an index into the wheel catalogue. Read
/// only when present: without it the car keeps its own wheels.
inline ComposedKey<std::int32_t> SelectedWheel(const std::string& carName) { return {carName + "SelectedWheel", 0}; }

// --- 6. Keys the kits keep for themselves -------------------------------------------------------------------------
// A kit cannot see this header, so it declares its own keys next to the code that reads them; they are listed here
// so that this file names every key of the save, and StoredKeysTest pins their spellings too.
//   multiplayer::ConnectionSettings::kAddressKey   "OnlineServerAddress"  text; empty or absent: 127.0.0.1
//   multiplayer::ConnectionSettings::kPortKey      "OnlineServerPort"     int 1..65535; absent: kDefaultServerPort
//   mobile::PlayerKey::kStoredKey                  "OnlinePlayerKey"      text, 32 hex digits: the secret room servers
//                                                   hold the player's names for; made at the first sign-in, or by the
//                                                   first room connection of a save that has none
//   vehicle::VehicleSpawner::kCounterSteerAssistKey "Vehicle.CounterSteerAssist"  int, 1 on, 0 off; absent: the
//                                                   car's own setting
//   vehicle::VehicleSpawner::TuningKey(car, field)  "<car>.Tuning.TopSpeed" (km/h), ".TractionAssistance" (0..1),
//                                                   ".BrakeTorque" (N m), floats; absent: the car template's value

}  // namespace game::keys
