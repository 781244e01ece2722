/*
 * Finds a shop button's label and coin image and brings them in line with the item's state;
 * ShowPriceTag copes with either handle being empty and updates the other.
 */
#include "game/menu/ShopPriceTag.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace game {

void FindPriceTag(engine::SceneObject& button, engine::Handle<engine::TextLabel>& label, engine::Handle<engine::Image>& image) {
    for (engine::SceneObject* object : button.Hierarchy(engine::Inactive::Include)) {
        // A label on the button itself is not taken for the price tag.
        if (object == &button) continue;
        if (auto* found = object->FindComponent<engine::TextLabel>()) {
            label = engine::Handle<engine::TextLabel>(found);
            break;
        }
    }
    if (engine::TextLabel* found = label.Get())
        image = engine::Handle<engine::Image>(found->Object().FindComponentInAncestors<engine::Image>());
}

void ShowPriceTag(const engine::Handle<engine::TextLabel>& label, const engine::Handle<engine::Image>& image, bool owned,
                  std::int32_t price, bool fitted) {
    // The coin must be enabled exactly when the item is not owned, so equal flags mean it is in
    // the wrong state.
    if (engine::Image* coin = image.Get(); coin && coin->Enabled() == owned) coin->SetEnabled(!owned);
    if (engine::TextLabel* text = label.Get()) {
        // Being fitted counts only for an owned item; otherwise the price is shown.
        const std::string shown = owned ? (fitted ? "FITTED" : "UNLOCKED") : std::to_string(price);
        if (text->text != shown) text->text = shown;
    }
}

}  // namespace game
