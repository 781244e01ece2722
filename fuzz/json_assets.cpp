// Every JSON loader of the game's assets, on any text: a file is either loaded or refused with an exception
// (which the resources registry logs as the reason), never a crash, a hang or undefined behaviour.
//
// An input that is JSON is loaded as it is. Any other input is a script of edits to one of the shipped assets
// (which asset, then per edit: which value, what to put there), so the loaders see well-formed files with wrong
// values in every place, which random bytes almost never give.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/track/TrackData.h"
#include "engine/input/InputMap.h"
#include "fuzz/FuzzTarget.h"
#include "game/catalog/Achievements.h"
#include "game/catalog/PlayerCars.h"
#include "game/catalog/SelectableWheels.h"
#include "game/catalog/Settings.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/WheelModel.h"

namespace {

template <class Asset>
void Load(const nlohmann::json& json) {
    try {
        const auto asset = Asset::FromJson(json);
        FUZZ_CHECK(asset != nullptr);
    } catch (const std::exception&) {
        // refused: what Resources logs
    }
}

void LoadEverywhere(const nlohmann::json& json) {
    Load<engine::InputMap>(json);
    Load<vehicle::CarTemplate>(json);
    Load<vehicle::WheelModel>(json);
    Load<game::PlayerCars>(json);
    Load<game::SelectableWheels>(json);
    Load<game::Achievements>(json);
    Load<game::Settings>(json);
    Load<content::TrackData>(json);
}

const std::vector<nlohmann::json>& ShippedAssets() {
    static const std::vector<nlohmann::json> assets = [] {
        std::vector<nlohmann::json> found;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(CS_SOURCE_RESOURCES))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file);
            auto json = nlohmann::json::parse(in, nullptr, false, true);
            if (!json.is_discarded()) found.push_back(std::move(json));
        }
        return found;
    }();
    return assets;
}

class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    std::uint8_t Next() { return at < size ? data[at++] : 0; }
    bool Done() const { return at >= size; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

void Collect(nlohmann::json& node, std::vector<nlohmann::json*>& nodes) {
    nodes.push_back(&node);
    if (node.is_structured())
        for (auto& child : node) Collect(child, nodes);
}

nlohmann::json Value(Script& script, const nlohmann::json& old) {
    static const double kNumbers[] = {0.0, -0.0, -1.0, 1.0, 0.5, -2.5, 1e-45, 3.5e38, 1e39, -1e39, 1e300,
                                      2147483647.0, 2147483648.0, -2147483649.0, 4294967296.0, 1e20};
    static const char* const kTexts[] = {"", "x", "type", "Settings", "cars/Quillon", "A", "Escape", "LeftX", "cone"};
    switch (script.Next() % 9) {
        case 0: return kNumbers[script.Next() % std::size(kNumbers)];
        case 1: return static_cast<std::int64_t>(script.Next()) - 128;
        case 2: return std::numeric_limits<std::int64_t>::min() + script.Next();
        case 3: return kTexts[script.Next() % std::size(kTexts)];
        case 4: return std::string(std::size_t{script.Next()} * 64, 'w');
        case 5: return script.Next() % 2 == 0;
        case 6: return nullptr;
        case 7: return nlohmann::json::array({old, old});
        default: return nlohmann::json::object();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzRuntime();
    auto json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (!json.is_discarded()) {
        LoadEverywhere(json);
        return 0;
    }
    const auto& shipped = ShippedAssets();
    if (shipped.empty()) return 0;
    Script script(data, size);
    nlohmann::json edited = shipped[script.Next() % shipped.size()];
    for (int edit = 0; edit < 16 && !script.Done(); ++edit) {
        std::vector<nlohmann::json*> nodes;
        Collect(edited, nodes);
        nlohmann::json& node = *nodes[(std::size_t{script.Next()} << 8 | script.Next()) % nodes.size()];
        if (script.Next() % 4 == 0 && node.is_object() && !node.empty()) {
            node.erase(std::next(node.begin(), static_cast<long>(script.Next() % node.size())));  // a field left out
        } else {
            node = Value(script, node);
        }
    }
    LoadEverywhere(edited);
    return 0;
}
