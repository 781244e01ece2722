#pragma once
// The paint tile that takes the car on show back to the paint it came with: free, always there, its swatch the
// car's own colour, and marked FITTED while the car wears it.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace game {

class FactoryPaint : public engine::Component {
public:
    engine::Handle<engine::Image> swatch;          ///< follows the car on show
    engine::Handle<engine::TextLabel> priceLabel;  ///< found on the first frame when not set
    engine::Handle<engine::Image> priceImage;

    /// Paints the car on show its own colour again.
    void OnClick();

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

}  // namespace game
