#pragma once
// One wheel-set button of the shop: usable only for cars of its type; sells its wheel set once (for every
// car) and, once owned, fits it to the car on show.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/catalog/PlayerCars.h"

namespace engine {
class Button;
class Image;
class TextLabel;
}  // namespace engine

namespace game {

class ModificationWheel : public engine::Component {
public:
    std::int32_t wheelIndex = 0;  ///< index into the wheel catalogue
    bool unlocked = false;        ///< usable; refreshed every frame
    engine::Handle<engine::Button> button;
    engine::Handle<engine::TextLabel> priceLabel;
    engine::Handle<engine::Image> priceImage;
    CarType type = CarType::Racing;  ///< the cars it fits

    /// (coins) the catalogue price of the wheel set; 0 when the catalogue has no such set.
    std::int32_t wheelPrice() const;

    /// Fits the wheel set when owned; otherwise buys it, or says how many coins are missing.
    void OnClick();

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

}  // namespace game
