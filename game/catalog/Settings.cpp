#include "game/catalog/Settings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"

namespace game {

std::shared_ptr<const Settings> Settings::Instance() {
    static engine::CachedAsset<Settings> cache("Settings");
    return cache.Get();
}

std::shared_ptr<Settings> Settings::FromJson(const nlohmann::json& data) {
    auto settings = std::make_shared<Settings>();
    const engine::JsonFields fields(data);
    fields.Read("driftPointsMP", settings->driftPointsMP);
    // A number too large for a float is named like a wrong type: the author sees one wording per field.
    fields.Read("driftTime", settings->driftTime, "a number");
    fields.Read("resetDriftPointsAfterCollision", settings->resetDriftPointsAfterCollision);
    fields.Read("minimumCollision", settings->minimumCollision, "a number");
    fields.Read("countingPointsAudioClip", settings->countingPointsAudioClip, "a sound name");
    fields.Read("labelSlideAudioClip", settings->labelSlideAudioClip, "a sound name");
    fields.Read("crashedAudioClips", settings->crashedAudioClips, "an array of sound names");

    // The drift timer is clamped to 0 .. driftTime + 1.5, which needs a positive driftTime; a rate below 1
    // would score nothing or take points away.
    if (settings->driftPointsMP < 1)
        fields.Fail("driftPointsMP", fmt::format("must be at least 1, got {}", settings->driftPointsMP));
    if (!(settings->driftTime > 0.0f))
        fields.Fail("driftTime", fmt::format("must be above 0 s, got {}", settings->driftTime));
    if (settings->minimumCollision < 0.0f)
        fields.Fail("minimumCollision", fmt::format("must not be negative, got {}", settings->minimumCollision));
    return settings;
}

}  // namespace game
