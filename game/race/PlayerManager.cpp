#include "game/race/PlayerManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/audio/AudioClips.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/shared/CreateAudioSource.h"
#include "game/shared/GameMixerGroups.h"
#include "game/profile/KestrowAPI.h"
#include "game/race/GameplayManager.h"
#include "game/race/NoDriftZone.h"
#include "game/race/PointRounding.h"
#include "game/catalog/Settings.h"
#include "kits/vehicle/VehicleController.h"

namespace game {
namespace {

constexpr std::string_view kTag = "race";

// Catalogue indices of the achievements this component detects.
constexpr std::size_t kBankedFortune = 3;   // 500000 points banked in one race
constexpr std::size_t kSpinOnTheSpot = 5;   // spinning almost on the spot
constexpr std::size_t kQuick10k = 6;        // 10000 points in the first 30 s
constexpr std::size_t kQuick50k = 7;        // 50000 in the first 60 s
constexpr std::size_t kQuick150k = 8;       // 150000 in the first 90 s
constexpr std::size_t kCrashedFortune = 9;  // a crash holding a 500000 combo

// Half a million in one race, banked or held in one combo: with the shipped scoring asset, about half a minute of
// slides linked into one combo at the top multiplier.
constexpr float kFortune = 500000.0f;
constexpr float kSilentCrashPoints = 10.0f;  // a combo this small is lost without a sound
constexpr float kSpinMaxSpeed = 30.0f;       // (km/h)
constexpr float kSpinMinYawRate = 2.0f;      // (rad/s)

// Only these bands set the multiplier, each at the thousands of combo points it starts at; a combo that jumps
// past one keeps the one before until the next.
struct MultiplierBand {
    long thousands;
    std::int32_t multiplier;
};
constexpr MultiplierBand kMultiplierBands[] = {{0, 1}, {1, 2}, {3, 3}, {5, 4}, {10, 5}, {20, 10}};

// A missing scoring asset is a broken install; scoring on the class defaults keeps the race playable.
std::shared_ptr<const Settings> ScoringSettings() {
    static engine::RuntimeLocal<bool> warnedMissing;  // once per stretch without the asset
    bool& warned = *warnedMissing;
    if (auto loaded = Settings::Instance()) {
        warned = false;
        return loaded;
    }
    static const auto defaults = std::make_shared<const Settings>();
    if (!warned) {
        engine::Log::Warning(kTag, "The scoring asset Settings is missing; drifts score with its defaults");
        warned = true;
    }
    return defaults;
}

}  // namespace

void PlayerManager::OnCreate() {
    carController = engine::Handle<vehicle::VehicleController>(Object().FindComponent<vehicle::VehicleController>());
    rigid = engine::Handle<engine::RigidBody>(Object().FindComponent<engine::RigidBody>());
}

void PlayerManager::OnFrame() {
    // The same car templates stand in the garage, where nobody controls them and no race runs.
    vehicle::VehicleController* car = carController.Get();
    if (!car || !car->canControl) return;
    GameplayManager* race = GameplayManager::Instance();
    if (!race) return;

    const auto settings = ScoringSettings();
    const float dt = engine::Time::Delta();
    const float vehicleSpeed = car->SpeedKmh();
    const bool drifting = car->IsDrifting();

    if (canScore && vehicleSpeed >= race->speedLimit && drifting) {
        driftingTime += dt;
        if (driftingTime >= settings->driftTime)
            currentDriftPoints += dt * static_cast<float>(settings->driftPointsMP * currentMP);
    } else {
        driftingTime -= dt;
    }
    driftingTime = std::clamp(driftingTime, 0.0f, settings->driftTime + kGraceSeconds);

    if (currentDriftPoints > 0.0f && driftingTime < settings->driftTime) {
        totalDriftPoints += currentDriftPoints;
        lastBankedPoints = currentDriftPoints;
        currentCoins += points::RoundHalfEven(currentDriftPoints / 10.0f);
        currentDriftPoints = 0.0f;
        if (OnScoreAchieved.HasHandlers()) OnScoreAchieved.Raise(*this);
    }

    speed = vehicleSpeed;
    UpdateMultiplier();
    UnlockAchievements();
}

void PlayerManager::UpdateMultiplier() {
    const long thousands = static_cast<long>(std::floor(currentDriftPoints / 1000.0f));
    for (const MultiplierBand& band : kMultiplierBands)
        if (band.thousands == thousands) currentMP = band.multiplier;
}

PlayerManager::NextMultiplier PlayerManager::After(std::int32_t multiplier) {
    for (const MultiplierBand& band : kMultiplierBands)
        if (band.multiplier > multiplier) return {band.multiplier, 1000.0f * static_cast<float>(band.thousands)};
    return {};
}

void PlayerManager::LoseCombo() {
    const float lost = currentDriftPoints;
    driftingTime = 0.0f;
    currentDriftPoints = 0.0f;
    if (lost > 0.0f && OnComboLost.HasHandlers()) OnComboLost.Raise(*this, lost);
}

void PlayerManager::UnlockAchievements() const {
    // Repeated every frame while a condition holds; an unlocked achievement makes the call a lookup.
    if (totalDriftPoints >= kFortune) KestrowAPI::UnlockAchievementAt(kBankedFortune);
    if (const engine::RigidBody* body = rigid.Get();
        body && speed < kSpinMaxSpeed && std::fabs(body->AngularVelocity().y) >= kSpinMinYawRate)
        KestrowAPI::UnlockAchievementAt(kSpinOnTheSpot);

    const double sinceLoad = engine::Time::SecondsSinceSceneLoad();
    const auto reached = [this](float points) { return currentDriftPoints >= points || totalDriftPoints >= points; };
    if (sinceLoad < 30.0 && reached(10000.0f)) KestrowAPI::UnlockAchievementAt(kQuick10k);
    if (sinceLoad < 60.0 && reached(50000.0f)) KestrowAPI::UnlockAchievementAt(kQuick50k);
    if (sinceLoad < 90.0 && reached(150000.0f)) KestrowAPI::UnlockAchievementAt(kQuick150k);
}

void PlayerManager::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.contacts.empty()) return;
    const engine::Vec3 velocity = collision.relativeVelocity;
    const engine::Vec3 normal = collision.contacts.front().normal;
    const engine::Vec3 up = Object().Up();

    // Ground and roof contacts (normal along the car's up axis) scale to nothing; of the rest only the part
    // along the contact normal counts, so scraping along a wall is no crash.
    const engine::Vec3 scaled = velocity * (1.0f - std::fabs(glm::dot(up, normal)));
    const float length = glm::length(scaled);
    const engine::Vec3 direction = length > 0.0f ? scaled / length : engine::Vec3(0.0f);
    const float impact = length * std::fabs(glm::dot(normal, direction));
    if (impact < ScoringSettings()->minimumCollision) return;

    const int road = engine::Layers::Index("Road");  // numbered per runtime: never cached across runtimes
    const int prop = engine::Layers::Index("Prop");
    const int otherLayer = collision.OtherObject().Layer();
    if (otherLayer == road || otherLayer == prop) return;

    if (currentDriftPoints >= kFortune) KestrowAPI::UnlockAchievementAt(kCrashedFortune);
    if (currentDriftPoints > kSilentCrashPoints) PlayCrashSound();
    // The combo is lost: nothing is banked and no score event is raised.
    LoseCombo();
}

void PlayerManager::PlayCrashSound() {
    const auto settings = ScoringSettings();
    const std::vector<std::string>& clips = settings->crashedAudioClips;
    if (clips.empty()) return;
    const std::string& name = clips[static_cast<std::size_t>(engine::Random::Int(0, static_cast<int>(clips.size())))];
    CreateAudioSource::NewAudioSource(GameMixerGroups::Effects(), Object(), "Crashed SFX", 0.0f, 0.0f, 1.0f, engine::AudioClips::Get(name),
                                      /*loop=*/false, /*playNow=*/true, /*destroyAfterFinished=*/true);
}

void PlayerManager::OnTriggerEnter(engine::Collider& other) {
    // Only a zone on the volume's own object counts, not one on its parents or children.
    const NoDriftZone* zone = other.Object().FindComponent<NoDriftZone>();
    if (!zone) return;
    if (GameplayManager* race = GameplayManager::Instance()) race->speedLimit = zone->speedLimit;
}

void PlayerManager::OnTriggerExit(engine::Collider& /*other*/) { NoDriftZone_OnRedZoneExited(*this); }

void PlayerManager::NoDriftZone_OnRedZoneExited(PlayerManager& /*player*/) {
    if (GameplayManager* race = GameplayManager::Instance()) race->speedLimit = race->defSpeedLimit;
}

}  // namespace game
