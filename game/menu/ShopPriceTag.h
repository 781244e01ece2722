#pragma once
// The price tag of a shop button: a label among its children that reads "UNLOCKED" or the price, and the
// coin image beside it that shows only while the item is for sale.

#include <cstdint>

#include "engine/core/Handle.h"

namespace engine {
class Image;
class SceneObject;
class TextLabel;
}  // namespace engine

namespace game {

/// The first label among the button's children, and the first image on that label's object or its parents.
void FindPriceTag(engine::SceneObject& button, engine::Handle<engine::TextLabel>& label, engine::Handle<engine::Image>& image);
/// Changes the text and the image's visibility only when they differ.
void ShowPriceTag(const engine::Handle<engine::TextLabel>& label, const engine::Handle<engine::Image>& image, bool owned,
                  std::int32_t price, bool fitted = false);

}  // namespace game
