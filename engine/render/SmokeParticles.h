#pragma once
// Smoke puffs that any code can feed: Emit() at a point with an intensity each frame (a sliding tyre), and the
// puffs rise, spread, slow down and fade. They simulate on scaled time, headless too, and the renderer draws
// them as soft camera-facing sprites. Find() gives the scene's smoke for code that only has a position.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class SmokeParticles : public Component {
public:
    struct Particle {
        Vec3 position{0.0f};  ///< (m) world
        Vec3 velocity{0.0f};  ///< (m/s)
        float age = 0.0f;     ///< (s)
        float life = 1.0f;    ///< (s) gone at this age
        float size = 1.0f;    ///< (m) full width when it is born, grows to `grow` times that
        float opacity = 1.0f;  ///< 0..1 at birth
    };

    Color color{0.82f, 0.82f, 0.84f, 1.0f};  ///< linear RGB; alpha scales every puff's opacity
    float lifetime = 2.4f;    ///< (s) average life of a puff
    float startSize = 0.7f;   ///< (m)
    float grow = 4.0f;        ///< size at the end of life, times startSize
    float rise = 0.7f;        ///< (m/s²) upward push (warm smoke)
    float drag = 1.8f;        ///< (1/s) how fast a puff loses the speed it was born with
    float rate = 45.0f;       ///< puffs per second from one source at intensity 1
    float spread = 0.25f;     ///< (m) random offset of each puff from the emit point

    /// Adds smoke for this frame at `position` with `intensity` 0..1 (more: thicker, capped at 2). `velocity`
    /// (m/s) is what the puffs start with, e.g. a share of the car's; `source` tells emitters apart (a wheel
    /// index) so each keeps its own rate and puffs fill the path it moved along since its last call.
    void Emit(Vec3 position, float intensity, Vec3 velocity = Vec3(0.0f), int source = 0);
    /// Removes every puff.
    void Clear();

    const std::vector<Particle>& Particles() const { return particles; }
    /// The first enabled smoke in the loaded scenes, or nullptr.
    static SmokeParticles* Find();

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// The puffs drift, grow and fade for the picture only: once a drawn frame, never headless.
    void OnBeforeDraw() override;

private:
    struct Source {
        int id = 0;
        Vec3 last{0.0f};
        double lastTime = -1.0;
        float owed = 0.0f;  // fraction of a puff carried to the next call
    };
    float Random01();

    std::vector<Particle> particles;
    std::size_t replaceNext = 0;  // the puff a full list replaces next
    std::vector<Source> sources;
    std::uint32_t randomState = 0x9E3779B9u;
};

}  // namespace engine
