#include "engine/render/SmokeParticles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/EnabledList.h"
#include "engine/render/GraphicsQuality.h"

namespace engine {
namespace {
// A source not fed for this long starts afresh instead of filling a path back to where it stopped.
constexpr double kSourceGap = 0.25;  // s
}

void SmokeParticles::OnEnable() { EnabledList<SmokeParticles>::Add(*this); }
void SmokeParticles::OnDisable() { EnabledList<SmokeParticles>::Remove(*this); }

SmokeParticles* SmokeParticles::Find() {
    SmokeParticles* first = nullptr;
    EnabledList<SmokeParticles>::ForEach([&](SmokeParticles& smoke) {
        if (first == nullptr) first = &smoke;
    });
    return first;
}

float SmokeParticles::Random01() {
    // A private generator: smoke must not shift the game's seeded random sequence.
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return static_cast<float>(randomState >> 8) * (1.0f / 16777216.0f);
}

void SmokeParticles::Emit(Vec3 position, float intensity, Vec3 velocity, int sourceId) {
    if (!(intensity > 0.0f) || !std::isfinite(position.x + position.y + position.z)) return;
    intensity = std::min(intensity, 2.0f);
    const double now = Time::Seconds();
    auto it = std::find_if(sources.begin(), sources.end(), [&](const Source& s) { return s.id == sourceId; });
    if (it == sources.end()) {
        sources.push_back({sourceId, position, -1.0, 0.0f});
        it = sources.end() - 1;
    }
    Source& source = *it;
    const bool fresh = source.lastTime < 0.0 || now - source.lastTime > kSourceGap;
    const float dt = fresh ? Time::Delta() : static_cast<float>(now - source.lastTime);
    const Vec3 from = fresh ? position : source.last;
    source.owed += rate * intensity * std::max(dt, 0.0f);
    // At least one puff on a fresh start so a one-frame slide still shows.
    if (fresh && source.owed < 1.0f) source.owed = 1.0f;
    const std::size_t limit = static_cast<std::size_t>(std::max(GraphicsQuality::Settings().maxSmokeParticles, 1));
    const int count = static_cast<int>(source.owed);
    source.owed -= static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        const float along = count > 1 ? static_cast<float>(i + 1) / static_cast<float>(count) : 1.0f;
        Particle p;
        const Vec3 jitter{Random01() - 0.5f, Random01() * 0.5f, Random01() - 0.5f};
        p.position = glm::mix(from, position, along) + jitter * (2.0f * spread);
        p.velocity = velocity + Vec3(Random01() - 0.5f, Random01() * 0.5f, Random01() - 0.5f);
        p.life = std::max(0.05f, lifetime * (0.7f + 0.6f * Random01()));
        p.size = startSize * (0.8f + 0.4f * Random01());
        p.opacity = std::clamp(0.35f + 0.4f * intensity, 0.0f, 1.0f);
        if (particles.size() < limit) {
            particles.push_back(p);
        } else {
            // Full: the puffs make way in turn round the list rather than the most faded one being searched for
            // among them all for every new puff; at the cap the smoke is thick and a puff that goes early is not
            // missed.
            if (replaceNext >= particles.size()) replaceNext = 0;
            particles[replaceNext++] = p;
        }
    }
    source.last = position;
    source.lastTime = now;
}

void SmokeParticles::Clear() {
    particles.clear();
    replaceNext = 0;
    sources.clear();
}

void SmokeParticles::OnBeforeDraw() {
    const float dt = Time::Delta();
    if (dt <= 0.0f) return;
    const float keep = std::exp(-drag * dt);
    for (Particle& p : particles) {
        p.age += dt;
        p.velocity *= keep;
        p.velocity.y += rise * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.life; });
}

}  // namespace engine
