/*
 * Reads a track from JSON into a fresh TrackData, checking values as it goes. Optional copies a
 * field only if it is present, so the defaults in the structs stand for whatever the author leaves
 * out. The first broken rule throws, which means a caller gets either a complete track or none.
 * Some checks use fields read earlier, such as the traffic lanes against the road width, so the
 * order of the blocks matters.
 */
#include "content/track/TrackData.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace content {
namespace {

using nlohmann::json;

constexpr float kMinSampleSpacing = 0.1f;  // (m)

// Marked noreturn because the checks rely on it: the code after a failed one assumes that the
// value is good.
[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

// Leaves `out` untouched when the key is missing. A key that is present with the wrong type is not
// skipped: the conversion at the end throws.
template <class T>
void Optional(const json& object, const char* key, T& out) {
    const auto it = object.find(key);
    if (it == object.end()) return;
    // bool counts as an integral type in C++, so it is excluded here; otherwise true and false
    // would be refused as not being whole numbers.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // A fraction or a number beyond the type would be converted with undefined results: refuse it.
        if (!it->is_number_integer()) Fail(std::string(key) + " must be a whole number");
        // The library keeps unsigned and signed integers apart, and each is compared in its own
        // 64-bit type so the comparison itself cannot wrap. A count of 3000000000 arrives as
        // unsigned, exceeds the int limit of 2147483647 and is refused.
        const bool fits = it->is_number_unsigned()
                              ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                              : it->get<std::int64_t>() >= std::numeric_limits<T>::min() &&
                                    it->get<std::int64_t>() <= std::numeric_limits<T>::max();
        if (!fits) Fail(std::string(key) + " is out of range");
    }
    out = it->get<T>();
}

// `where` is the field's name for the error message, so an author can find the faulty entry.
engine::Vec3 Vec3From(const json& value, const std::string& where) {
    if (!value.is_array() || value.size() != 3) Fail(where + " must be [x, y, z]");
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

void CheckFraction(float value, const std::string& where) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too. Both 0
    // and 1 are accepted.
    if (!(value >= 0.0f && value <= 1.0f)) Fail(where + " must be a lap fraction between 0 and 1");
}

}  // namespace

std::shared_ptr<TrackData> TrackData::FromJson(const json& json) {
    auto track = std::make_shared<TrackData>();
    Optional(json, "displayName", track->displayName);
    // at() throws if the key is missing, so unlike the settings below the centre line is required.
    for (const auto& point : json.at("controlPoints")) {
        if (!point.is_array() || point.size() != 2) Fail("controlPoints entries must be [x, z]");
        track->controlPoints.emplace_back(point[0].get<float>(), point[1].get<float>());
    }
    if (track->controlPoints.size() < 4) Fail("a track needs at least four control points");
    Optional(json, "roadWidth", track->roadWidth);
    Optional(json, "wallDistance", track->wallDistance);
    Optional(json, "wallHeight", track->wallHeight);
    Optional(json, "sampleSpacing", track->sampleSpacing);
    if (!(track->roadWidth > 0.0f) || !(track->sampleSpacing > 0.0f) || track->wallDistance < 0.0f)
        Fail("roadWidth and sampleSpacing must be positive and wallDistance not negative");
    // Finer than this the centre line would need more samples than a track can hold.
    if (!(track->sampleSpacing >= kMinSampleSpacing)) Fail("sampleSpacing must be at least 0.1 m");

    Optional(json, "targetTime", track->targetTime);
    // The three scores are replaced together or not at all; a shorter or longer list is an error
    // rather than a partial override.
    if (const auto it = json.find("targetScores"); it != json.end()) {
        const auto scores = it->get<std::vector<float>>();
        if (scores.size() != 3) Fail("targetScores must hold three scores, lowest first");
        track->targetScore1 = scores[0];
        track->targetScore2 = scores[1];
        track->targetScore3 = scores[2];
    }
    Optional(json, "speedLimit", track->speedLimit);
    Optional(json, "countDown", track->countDown);
    Optional(json, "isNight", track->isNight);
    Optional(json, "rain", track->rain);
    Optional(json, "roadFriction", track->roadFriction);
    if (!(track->roadFriction > 0.0f)) Fail("roadFriction must be positive");
    Optional(json, "startAt", track->startAt);
    Optional(json, "gridSpacing", track->gridSpacing);
    CheckFraction(track->startAt, "startAt");

    // An absent list stays empty; one that is present is checked entry by entry, and a single bad
    // fraction rejects the whole track.
    Optional(json, "checkpoints", track->checkpoints);
    for (float at : track->checkpoints) CheckFraction(at, "checkpoints");
    if (const auto it = json.find("speedLimitZones"); it != json.end()) {
        for (const auto& zone : *it) {
            // Built anew for each entry, so a field left out takes the struct's default and not
            // the previous zone's value.
            SpeedLimitZoneData data;
            Optional(zone, "at", data.at);
            Optional(zone, "length", data.length);
            Optional(zone, "speedLimit", data.speedLimit);
            CheckFraction(data.at, "speedLimitZones.at");
            track->speedLimitZones.push_back(data);
        }
    }
    if (const auto it = json.find("props"); it != json.end()) {
        for (const auto& prop : *it) {
            PropData data;
            Optional(prop, "kind", data.kind);
            Optional(prop, "at", data.at);
            Optional(prop, "side", data.side);
            Optional(prop, "offset", data.offset);
            Optional(prop, "count", data.count);
            CheckFraction(data.at, "props.at");
            // Checked here so that a misspelt kind stops the load with its name in the message. A
            // new kind has to be added to this test as well.
            if (data.kind != "cone" && data.kind != "barrel" && data.kind != "crate") Fail("unknown prop kind " + data.kind);
            track->props.push_back(data);
        }
    }
    if (const auto it = json.find("introCamera"); it != json.end()) {
        for (const auto& key : *it) {
            CameraKey data;
            Optional(key, "time", data.time);
            // Position and lookAt are required in each key, while time and fieldOfView may fall
            // back to their defaults.
            data.position = Vec3From(key.at("position"), "introCamera.position");
            data.lookAt = Vec3From(key.at("lookAt"), "introCamera.lookAt");
            Optional(key, "fieldOfView", data.fieldOfView);
            if (!(data.fieldOfView >= 1.0f && data.fieldOfView <= 179.0f)) Fail("introCamera.fieldOfView must be 1 to 179 degrees");
            // Times must strictly increase: keys at 0, 2 and 2 s are refused. The key is compared
            // with the last one stored, so this has to run before the push.
            if (!track->introCamera.empty() && data.time <= track->introCamera.back().time)
                Fail("introCamera keys must be in time order");
            track->introCamera.push_back(data);
        }
    }
    if (const auto it = json.find("covers"); it != json.end()) {
        for (const auto& cover : *it) {
            CoverData data;
            Optional(cover, "kind", data.kind);
            Optional(cover, "at", data.at);
            Optional(cover, "length", data.length);
            CheckFraction(data.at, "covers.at");
            if (data.kind != "tunnel" && data.kind != "bridge") Fail("unknown cover kind " + data.kind);
            // A cover may leave out its length and get the default 60 m, but an explicit 0 is
            // refused.
            if (!(data.length > 0.0f)) Fail("covers.length must be positive");
            track->covers.push_back(data);
        }
    }
    if (const auto it = json.find("runOffs"); it != json.end()) {
        for (const auto& runOff : *it) {
            RunOffData data;
            Optional(runOff, "at", data.at);
            Optional(runOff, "side", data.side);
            Optional(runOff, "length", data.length);
            CheckFraction(data.at, "runOffs.at");
            // Comparing floats exactly is fine here, as 1 and -1 have exact representations; a
            // value such as 0.5 would name neither wall.
            if (data.side != 1.0f && data.side != -1.0f) Fail("runOffs.side must be 1 (right) or -1 (left)");
            if (!(data.length > 0.0f)) Fail("runOffs.length must be positive");
            track->runOffs.push_back(data);
        }
    }
    if (const auto it = json.find("traffic"); it != json.end()) {
        // A reference, so the fields are written straight into the track. Without a traffic block
        // the count stays 0, which means no traffic.
        TrafficData& traffic = track->traffic;
        Optional(*it, "vehicles", traffic.vehicles);
        Optional(*it, "laneOffset", traffic.laneOffset);
        Optional(*it, "cruiseSpeed", traffic.cruiseSpeed);
        Optional(*it, "spawnSpacing", traffic.spawnSpacing);
        Optional(*it, "cars", traffic.cars);
        if (traffic.vehicles < 0) Fail("traffic.vehicles must not be negative");
        // An empty car list is accepted as long as no vehicles are asked for.
        if (traffic.vehicles > 0 && traffic.cars.empty()) Fail("traffic needs at least one car template");
        if (!(traffic.spawnSpacing > 0.0f) || !(traffic.cruiseSpeed > 0.0f)) Fail("traffic spacing and speed must be positive");
        // Lanes lie on both sides of the centre line, so twice the offset must be less than the
        // width: on a 12 m road 3.5 m passes (7 < 12) and 6 m fails. fabs lets a negative offset
        // be judged by its size.
        if (!(std::fabs(traffic.laneOffset) * 2.0f < track->roadWidth)) Fail("traffic lanes must lie on the road");
    }
    return track;
}

}  // namespace content
