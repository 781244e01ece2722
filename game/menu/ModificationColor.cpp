/*
 * Runs a paint button frame by frame: OnFrame rereads ownership from the save and redraws the
 * price tag, and OnClick acts on the `unlocked` it left behind. A purchase only writes the key
 * through ModHandler, so the button itself turns to owned on the next OnFrame.
 */
#include "game/menu/ModificationColor.h"

#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/shared/InfoDisplayer.h"
#include "game/menu/ModApplier.h"
#include "game/menu/ModHandler.h"
#include "game/menu/ShopPriceTag.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/StoredKeys.h"

namespace game {

// OnFrame compares the car's paint with these values to mark the chosen button, so after a change
// here cars saved with the old value may no longer match.
engine::Color PaintColor(pickedColor paint) {
    switch (paint) {
        case pickedColor::Orange: return {1.0f, 0.5f, 0.0f, 1.5f};  // red plus half of green, alpha added too
        case pickedColor::Red: return {1.0f, 0.0f, 0.0f, 1.0f};
        case pickedColor::Green: return {0.0f, 1.0f, 0.0f, 1.0f};
        case pickedColor::Blue: return {0.0f, 0.0f, 1.0f, 1.0f};
        case pickedColor::Black: return {0.0f, 0.0f, 0.0f, 1.0f};
        case pickedColor::White: return {1.0f, 1.0f, 1.0f, 1.0f};
        case pickedColor::Cyan: return {0.0f, 1.0f, 1.0f, 1.0f};
        case pickedColor::Magenta: return {1.0f, 0.0f, 1.0f, 1.0f};
        case pickedColor::Pink: return {1.0f, 0.0f, 0.5f, 1.0f};
    }
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

void ModificationColor::OnFirstFrame() {
    colorIndex = static_cast<std::int32_t>(_pickedColor);
    FindPriceTag(Object(), priceLabel, priceImage);
}

void ModificationColor::OnFrame() {
    const keys::ComposedKey<bool> bought = keys::OwnedColor(colorIndex);
    // A free paint gets its key here without a purchase, which lets it count towards the
    // achievement for owning everything. `unlocked` keeps the key from being written again on
    // later frames.
    if (colorPrice <= 0 && !unlocked) {
        keys::Set(bought, true);
        unlocked = true;
    }
    unlocked = keys::Has(bought);
    const ModApplier* car = engine::Runtime::Current().FindActiveComponent<ModApplier>();
    ShowPriceTag(priceLabel, priceImage, unlocked, colorPrice, car && car->bodyColor == PaintColor(_pickedColor));
}

void ModificationColor::OnClick() {
    ModHandler* shop = ModHandler::Instance();
    if (!shop) return;
    if (unlocked) {
        shop->ChangeChassisColor(PaintColor(_pickedColor));
        return;
    }
    const std::int32_t balance = KestrowAPI::GetCurrency();
    if (balance >= colorPrice) {
        // What the player paid for goes on the car at once.
        if (shop->BuyProperty(colorPrice, keys::OwnedColor(colorIndex).name)) shop->ChangeChassisColor(PaintColor(_pickedColor));
    } else if (InfoDisplayer* popup = InfoDisplayer::Instance()) {
        // The price is widened to 64 bits before subtracting, so the difference cannot overflow. A
        // price of 500 with 320 coins reports 180.
        popup->ShowInfo("Not enough money",
                        "You have to earn " + std::to_string(std::int64_t{colorPrice} - balance) +
                            " more coins to buy this color",
                        InfoType::NotEnoughMoney);
    }
}

}  // namespace game
