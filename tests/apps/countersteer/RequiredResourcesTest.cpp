/*
 * Checks which messages app::MissingBeforeTheRace returns for a set of resources on disk and a
 * stored car choice. Each row of the table pairs a function that damages a complete set with the
 * index to store and the messages expected. The one parameterised test writes the complete set,
 * lets the row damage it, stores the index and compares the whole list, so an extra message or a
 * different order fails too.
 */
#include "apps/countersteer/RequiredResources.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/prefs/PreferenceStore.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/ResourceFixture.h"

namespace {

// `name` may hold a folder: "cars/B" becomes dir/cars/B.json, which is why the parent folder is
// made first. An existing asset is replaced, and the temporary stream closes at the end of its
// statement, so the text is written before the return.
void WriteAsset(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
    const std::filesystem::path file = dir / (name + ".json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// `what` also becomes the test's name once its punctuation is replaced, so two rows may not differ
// in punctuation alone: GoogleTest refuses duplicate names.
struct MissingCase {
    const char* what;
    std::function<void(const std::filesystem::path&)> breakIt;  ///< applied to a complete set of resources
    // Index into the test's two-car catalogue: 0 is cars/A and 1 is cars/B, while -1 and 2 lie
    // outside it.
    std::int32_t chosenCar;
    std::vector<std::string> missing;
};

const MissingCase kCases[] = {
    {"everything there", [](const auto&) {}, 1, {}},
    {"a car nobody chose is missing", [](const std::filesystem::path& dir) { std::filesystem::remove(dir / "cars/A.json"); }, 1, {}},
    {"no input map", [](const std::filesystem::path& dir) { std::filesystem::remove(dir / "InputMap.json"); }, 0,
     {"the input map (resource InputMap) could not be loaded"}},
    {"an input map of another type", [](const std::filesystem::path& dir) { WriteAsset(dir, "InputMap", R"({"type": "Settings"})"); }, 0,
     {"the input map (resource InputMap) could not be loaded"}},
    {"no catalogue", [](const std::filesystem::path& dir) { std::filesystem::remove(dir / "PlayerCars.json"); }, 0,
     {"the car catalogue (resource PlayerCars) could not be loaded"}},
    {"a catalogue that is a folder",
     [](const std::filesystem::path& dir) {
         // The file has to go first, since a folder cannot be made where a file of that name
         // stands.
         std::filesystem::remove(dir / "PlayerCars.json");
         std::filesystem::create_directories(dir / "PlayerCars.json");
     },
     0, {"the car catalogue (resource PlayerCars) could not be loaded"}},
    {"a catalogue without cars", [](const std::filesystem::path& dir) { WriteAsset(dir, "PlayerCars", R"({"type": "PlayerCars", "playerCars": []})"); },
     0, {"the car catalogue (resource PlayerCars) holds no cars"}},
    // A stored choice that names no car races car 0, so car 0 must load.
    {"a chosen car past the catalogue", [](const auto&) {}, 2, {}},
    {"a negative chosen car whose stand-in is missing", [](const std::filesystem::path& dir) { std::filesystem::remove(dir / "cars/A.json"); },
     -1, {"the chosen car (resource cars/A, catalogue entry 0) could not be loaded"}},
    {"the chosen car's template missing", [](const std::filesystem::path& dir) { std::filesystem::remove(dir / "cars/B.json"); }, 1,
     {"the chosen car (resource cars/B, catalogue entry 1) could not be loaded"}},
    {"the chosen car's template broken", [](const std::filesystem::path& dir) { WriteAsset(dir, "cars/B", R"({"type": "CarTemplate", "name": 4})"); }, 1,
     {"the chosen car (resource cars/B, catalogue entry 1) could not be loaded"}},
    {"no input map and no catalogue",
     [](const std::filesystem::path& dir) {
         // With no catalogue there is no entry to look up, so no third message about the chosen
         // car is expected.
         std::filesystem::remove(dir / "InputMap.json");
         std::filesystem::remove(dir / "PlayerCars.json");
     },
     0,
     {"the input map (resource InputMap) could not be loaded",
      "the car catalogue (resource PlayerCars) could not be loaded"}},
};

// GoogleTest finds this by argument lookup, so a failure shows the row's description instead of
// the struct's raw bytes.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.what; }

class RequiredResources : public testing_support::ResourceFixture, public ::testing::WithParamInterface<MissingCase> {
protected:
    testing_support::MemoryPrefs prefs;
};

TEST_P(RequiredResources, NamesWhatTheRaceCannotStartWithout) {
    Write("InputMap", R"({"type": "InputMap"})");
    Write("PlayerCars", R"({"type": "PlayerCars", "playerCars": [{"car": "cars/A"}, {"car": "cars/B"}]})");
    Write("cars/A", R"({"type": "CarTemplate", "name": "A"})");
    Write("cars/B", R"({"type": "CarTemplate", "name": "B"})");
    // The damage must follow the four writes, which would otherwise put the removed or broken
    // files back.
    GetParam().breakIt(dir.Path());
    engine::PreferenceStore::SetInt("SelectedPlayerCarIndex", GetParam().chosenCar);
    EXPECT_EQ(app::MissingBeforeTheRace(), GetParam().missing);
}

INSTANTIATE_TEST_SUITE_P(Start, RequiredResources, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MissingCase>& info) {
                             // GoogleTest names take only letters, digits and underscores, so "no
                             // input map" becomes "no_input_map".
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
