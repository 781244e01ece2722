#pragma once
// Sits in a track scene and dresses the player's car the moment the race controller spawns it: body, wheels,
// lights, tyre effects, sounds and the player's driving (see DressCar), and the paint and wheels of the garage.

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace content {

class PlayerCarDresser : public engine::Component {
public:
    /// Cars dressed since this component was enabled.
    int Dressed() const { return dressed; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Connection spawned;
    int dressed = 0;
};

}  // namespace content
