#pragma once
// One paint button of the shop: sells its paint once (for every car) and, once owned, paints the car on show.

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace game {

enum class pickedColor : std::int32_t { Orange, Red, Green, Blue, Black, White, Cyan, Magenta, Pink };

/// The colour a paint puts on the body; (0, 0, 0, 0) for a value outside the list.
engine::Color PaintColor(pickedColor paint);

class ModificationColor : public engine::Component {
public:
    std::int32_t colorIndex = 0;  ///< set before the first frame from _pickedColor
    pickedColor _pickedColor = pickedColor::Orange;
    std::int32_t colorPrice = 0;  ///< (coins) 0 or less: free
    bool unlocked = false;        ///< owned; refreshed every frame
    engine::Handle<engine::TextLabel> priceLabel;
    engine::Handle<engine::Image> priceImage;

    /// Paints the car on show when owned; otherwise buys the paint, or says how many coins are missing.
    void OnClick();

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

}  // namespace game
