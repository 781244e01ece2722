/*
 * Copies the entries of a JSON "achievement" list into catalogue records, in the order they are
 * visited, and gives callers shared, read-only access through one cache.
 */
#include "game/catalog/Achievements.h"

#include "engine/core/JsonFields.h"

namespace game {

std::shared_ptr<const Achievements> Achievements::Instance() {
    // Constructed on the first call, even if threads race to it; later calls reuse it.
    static engine::CachedAsset<Achievements> cache("Achievements");
    return cache.Get();
}

std::shared_ptr<Achievements> Achievements::FromJson(const nlohmann::json& data) {
    auto catalogue = std::make_shared<Achievements>();
    engine::JsonFields(data).ForEachObject("achievement", [&](const engine::JsonFields& entry) {
        // Fresh for each entry, so no field carries over from the previous achievement.
        Achievement record;
        entry.Read("achievementName", record.achievementName);
        entry.Read("achievementIDGP", record.achievementIDGP);
        entry.Read("achievementOstrel", record.achievementOstrel);
        entry.Read("achievementVelmora", record.achievementVelmora);
        entry.Read("achievementSteam", record.achievementSteam);
        catalogue->achievement.push_back(std::move(record));
    });
    return catalogue;
}

}  // namespace game
