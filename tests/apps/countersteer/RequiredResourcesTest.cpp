/*
 * Checks which missing or broken resources app::MissingBeforeTheRace reports, and in what order.
 * Each case starts from a small complete set of an input map, a catalogue of two cars and their
 * templates, then damages it and stores a chosen car. The helpers Removing and Writing return the
 * damage as a function, so the table can describe it before a folder exists. An empty result means
 * that nothing stands in the way of the race.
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

// The name may contain folders: "cars/B" is written to cars/B.json below dir. Missing folders are
// created and an existing file is replaced. The temporary stream closes at the end of its
// statement, so the text is on disk when the function returns.
void WriteAsset(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
    const std::filesystem::path file = dir / (name + ".json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

using Damage = std::function<void(const std::filesystem::path&)>;

/// Removes these files of the resources folder.
Damage Removing(std::vector<std::string> files) {
    // The list is captured by value because the function runs long after Removing has returned. An
    // empty list leaves the set complete, and a file that is already gone is no error.
    return [files](const std::filesystem::path& dir) {
        for (const std::string& file : files) std::filesystem::remove(dir / file);
    };
}
/// Writes the asset `name` over the complete one.
Damage Writing(std::string name, std::string text) {
    return [name, text](const std::filesystem::path& dir) { WriteAsset(dir, name, text); };
}

// One damaged set of resources and the full report expected for it.
struct MissingCase {
    const char* what;
    Damage breakIt;                    ///< applied to a complete set of resources
    std::int32_t chosenCar;            ///< the stored "SelectedPlayerCarIndex"
    std::vector<std::string> missing;  ///< what the start reports, in order
};

// The catalogue lists cars/A as entry 0 and cars/B as entry 1. With two entries, a stored 2 is
// just past the end and -1 just before the start; both fall back to entry 0. That is why removing
// cars/A goes unnoticed when 1 is chosen but is reported when -1 is stored.
const MissingCase kCases[] = {
    {.what = "everything there", .breakIt = Removing({}), .chosenCar = 1, .missing = {}},
    {.what = "a car nobody chose is missing", .breakIt = Removing({"cars/A.json"}), .chosenCar = 1, .missing = {}},
    {.what = "no input map", .breakIt = Removing({"InputMap.json"}), .chosenCar = 0,
     .missing = {"the input map (resource InputMap) could not be loaded"}},
    {.what = "an input map of another type", .breakIt = Writing("InputMap", R"({"type": "Settings"})"), .chosenCar = 0,
     .missing = {"the input map (resource InputMap) could not be loaded"}},
    {.what = "no catalogue", .breakIt = Removing({"PlayerCars.json"}), .chosenCar = 0,
     .missing = {"the car catalogue (resource PlayerCars) could not be loaded"}},
    {.what = "a catalogue that is a folder",
     .breakIt =
         [](const std::filesystem::path& dir) {
             // Removed first, since a folder cannot take the name of an existing file.
             std::filesystem::remove(dir / "PlayerCars.json");
             std::filesystem::create_directories(dir / "PlayerCars.json");
         },
     .chosenCar = 0,
     .missing = {"the car catalogue (resource PlayerCars) could not be loaded"}},
    {.what = "a catalogue without cars",
     .breakIt = Writing("PlayerCars", R"({"type": "PlayerCars", "playerCars": []})"),
     .chosenCar = 0,
     .missing = {"the car catalogue (resource PlayerCars) holds no cars"}},
    // A stored choice that names no car races car 0, so car 0 must load.
    {.what = "a chosen car past the catalogue", .breakIt = Removing({}), .chosenCar = 2, .missing = {}},
    {.what = "a negative chosen car whose stand-in is missing", .breakIt = Removing({"cars/A.json"}), .chosenCar = -1,
     .missing = {"the chosen car (resource cars/A, catalogue entry 0) could not be loaded"}},
    {.what = "the chosen car's template missing", .breakIt = Removing({"cars/B.json"}), .chosenCar = 1,
     .missing = {"the chosen car (resource cars/B, catalogue entry 1) could not be loaded"}},
    {.what = "the chosen car's template broken", .breakIt = Writing("cars/B", R"({"type": "CarTemplate", "name": 4})"),
     .chosenCar = 1,
     .missing = {"the chosen car (resource cars/B, catalogue entry 1) could not be loaded"}},
    {.what = "no input map and no catalogue", .breakIt = Removing({"InputMap.json", "PlayerCars.json"}), .chosenCar = 0,
     .missing = {"the input map (resource InputMap) could not be loaded",
                 "the car catalogue (resource PlayerCars) could not be loaded"}},
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.what; }

// ResourceFixture supplies the folder and Write; WithParamInterface adds only the parameter,
// without a second Test base.
class RequiredResources : public testing_support::ResourceFixture, public ::testing::WithParamInterface<MissingCase> {
protected:
    testing_support::MemoryPrefs prefs;
};

TEST_P(RequiredResources, NamesWhatTheRaceCannotStartWithout) {
    Write("InputMap", R"({"type": "InputMap"})");
    Write("PlayerCars", R"({"type": "PlayerCars", "playerCars": [{"car": "cars/A"}, {"car": "cars/B"}]})");
    Write("cars/A", R"({"type": "CarTemplate", "name": "A"})");
    Write("cars/B", R"({"type": "CarTemplate", "name": "B"})");
    // Runs after the complete set is written, as the writes above would otherwise repair the
    // damage.
    GetParam().breakIt(dir.Path());
    engine::PreferenceStore::SetInt("SelectedPlayerCarIndex", GetParam().chosenCar);
    // Compares whole lists, so an extra entry or a different order fails. The input map is
    // expected before the catalogue.
    EXPECT_EQ(app::MissingBeforeTheRace(), GetParam().missing);
}

INSTANTIATE_TEST_SUITE_P(Start, RequiredResources, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MissingCase>& info) {
                             std::string name = info.param.what;
                             // Turns everything but letters and digits into underscores: "no input
                             // map" becomes "no_input_map". The cast is needed because isalnum is
                             // undefined for negative values, which a plain char can have.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
