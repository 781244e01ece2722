/*
 * Turns JSON data into a catalogue of achievement records and hands out one shared, read-only
 * catalogue. FromJson walks the list and lets Read fill each text field; malformed data throws
 * std::invalid_argument, so no half-read catalogue is returned.
 */
#include "game/menu/Achievements.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace game {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

// A missing key leaves `out` as it was, so fields are optional. A value of another type throws
// with its full path, such as "achievement[2].achievementSteam must be a text".
void Read(const json& entry, const std::string& where, const char* key, std::string& out) {
    if (const auto it = entry.find(key); it != entry.end()) {
        if (!it->is_string()) Fail(where + "." + key + " must be a text");
        out = it->get<std::string>();
    }
}

}  // namespace

std::shared_ptr<const Achievements> Achievements::Instance() {
    static engine::CachedAsset<Achievements> cache("Achievements");
    return cache.Get();
}

std::shared_ptr<Achievements> Achievements::FromJson(const json& data) {
    auto catalogue = std::make_shared<Achievements>();
    const auto list = data.find("achievement");
    // Data without the list gives an empty catalogue, not an error.
    if (list == data.end()) return catalogue;
    if (!list->is_array()) Fail("achievement must be an array");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string where = "achievement[" + std::to_string(i) + "]";
        const auto& entry = (*list)[i];
        if (!entry.is_object()) Fail(where + " must be an object");
        Achievement record;
        Read(entry, where, "achievementName", record.achievementName);
        Read(entry, where, "achievementIDGP", record.achievementIDGP);
        Read(entry, where, "achievementOstrel", record.achievementOstrel);
        Read(entry, where, "achievementVelmora", record.achievementVelmora);
        Read(entry, where, "achievementSteam", record.achievementSteam);
        catalogue->achievement.push_back(std::move(record));
    }
    return catalogue;
}

}  // namespace game
