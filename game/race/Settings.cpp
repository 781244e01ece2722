/*
 * Turns a JSON object into race settings and hands out a cached copy. FromJson starts from a
 * default-constructed Settings, and the Read overload chosen by each field's type overwrites the
 * field only when its key is present, so an absent key keeps the default. A wrong type or a value
 * out of range ends in Fail, whose exception leaves FromJson before the half-filled object can be
 * returned. The range checks come last and so cover defaults as well as read values.
 */
#include "game/race/Settings.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace game {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

// A present field must have its own JSON type: nlohmann would turn true into 1 and 2.5 into 2.
const json* Find(const json& object, const char* key) {
    // A JSON null is found like any other value, so it fails the caller's type test instead of
    // meaning "use the default".
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Unsigned values are tested first because nlohmann counts them as integers too:
// 18446744073709551615 read as int64 would become -1 and pass. 2147483647 fits, 2147483648 does
// not, and 2.5 is no integer at all.
bool FitsInt32(const json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (!value.is_number_integer()) return false;
    const auto number = value.get<std::int64_t>();
    return number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max();
}

void Read(const json& object, const char* key, std::int32_t& out) {
    if (const json* value = Find(object, key)) {
        if (!FitsInt32(*value)) Fail(fmt::format("{} must be a 32-bit whole number", key));
        out = static_cast<std::int32_t>(value->get<std::int64_t>());
    }
}

void Read(const json& object, const char* key, float& out) {
    if (const json* value = Find(object, key)) {
        // A value that is no number becomes NAN, so the one isfinite test rejects it together with
        // a number too large for a float, such as 1e39.
        const float number = value->is_number() ? static_cast<float>(value->get<double>()) : NAN;
        if (!std::isfinite(number)) Fail(fmt::format("{} must be a number", key));
        out = number;
    }
}

void Read(const json& object, const char* key, bool& out) {
    if (const json* value = Find(object, key)) {
        if (!value->is_boolean()) Fail(fmt::format("{} must be true or false", key));
        out = value->get<bool>();
    }
}

void Read(const json& object, const char* key, std::string& out) {
    if (const json* value = Find(object, key)) {
        if (!value->is_string()) Fail(fmt::format("{} must be a sound name", key));
        out = value->get<std::string>();
    }
}

void Read(const json& object, const char* key, std::vector<std::string>& out) {
    if (const json* value = Find(object, key)) {
        if (!value->is_array()) Fail(fmt::format("{} must be an array of sound names", key));
        // A present array replaces the default list rather than extending it, so an empty array
        // leaves no names.
        out.clear();
        for (const json& item : *value) {
            if (!item.is_string()) Fail(fmt::format("{} must be an array of sound names", key));
            out.push_back(item.get<std::string>());
        }
    }
}

}  // namespace

std::shared_ptr<const Settings> Settings::Instance() {
    static engine::CachedAsset<Settings> cache("Settings");
    return cache.Get();
}

std::shared_ptr<Settings> Settings::FromJson(const json& data) {
    auto settings = std::make_shared<Settings>();
    Read(data, "driftPointsMP", settings->driftPointsMP);
    Read(data, "driftTime", settings->driftTime);
    Read(data, "resetDriftPointsAfterCollision", settings->resetDriftPointsAfterCollision);
    Read(data, "minimumCollision", settings->minimumCollision);
    Read(data, "countingPointsAudioClip", settings->countingPointsAudioClip);
    Read(data, "labelSlideAudioClip", settings->labelSlideAudioClip);
    Read(data, "crashedAudioClips", settings->crashedAudioClips);

    // The drift timer is clamped to 0 .. driftTime + 1.5, which needs a positive driftTime; a rate below 1
    // would score nothing or take points away.
    if (settings->driftPointsMP < 1)
        Fail(fmt::format("driftPointsMP must be at least 1, got {}", settings->driftPointsMP));
    // The negated comparison rejects NaN as well as 0 and negative values.
    if (!(settings->driftTime > 0.0f)) Fail(fmt::format("driftTime must be above 0 s, got {}", settings->driftTime));
    if (settings->minimumCollision < 0.0f)
        Fail(fmt::format("minimumCollision must not be negative, got {}", settings->minimumCollision));
    return settings;
}

}  // namespace game
