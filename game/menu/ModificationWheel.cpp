/*
 * Keeps a wheel button in step with the car in the garage, the catalogue and the save. OnFrame
 * first settles whether the button can be used at all, then refreshes ownership and the price tag;
 * OnClick relies on the `unlocked` found there and passes buying and fitting to ModHandler. The
 * price is read from the catalogue on demand, not kept in the button.
 */
#include "game/menu/ModificationWheel.h"

#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/shared/InfoDisplayer.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/ModApplier.h"
#include "game/menu/ModHandler.h"
#include "game/catalog/SelectableWheels.h"
#include "game/menu/ShopPriceTag.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/StoredKeys.h"

namespace game {
namespace {

// Null stands for no catalogue or an index outside it. The pointer leads into the catalogue's own
// list, so callers look it up afresh instead of keeping it.
const Wheels* CatalogueWheel(std::int32_t index) {
    const auto wheels = SelectableWheels::Instance();
    if (!wheels || index < 0 || static_cast<std::size_t>(index) >= wheels->wheels.size()) return nullptr;
    return &wheels->wheels[static_cast<std::size_t>(index)];
}

// The type of the car on show in the garage; nothing outside a garage.
std::optional<CarType> ShownCarType() {
    const MainMenuManager* garage = MainMenuManager::Instance();
    const auto cars = PlayerCars::Instance();
    if (!garage || !cars || garage->selectedPlayerCarIndex < 0 ||
        static_cast<std::size_t>(garage->selectedPlayerCarIndex) >= cars->playerCars.size())
        return std::nullopt;
    return cars->playerCars[static_cast<std::size_t>(garage->selectedPlayerCarIndex)].carType;
}

}  // namespace

std::int32_t ModificationWheel::wheelPrice() const {
    const Wheels* wheel = CatalogueWheel(wheelIndex);
    return wheel ? wheel->price : 0;
}

void ModificationWheel::OnFirstFrame() {
    button = engine::Handle<engine::Button>(Object().FindComponent<engine::Button>());
    FindPriceTag(Object(), priceLabel, priceImage);
    const Wheels* wheel = CatalogueWheel(wheelIndex);
    // Seeded from the catalogue so that the free-price step in OnFrame skips a handed-out set and
    // writes no key for it.
    unlocked = wheel && wheel->unlocked;
}

void ModificationWheel::OnFrame() {
    const Wheels* wheel = CatalogueWheel(wheelIndex);
    // An empty ShownCarType differs from every CarType, so outside a garage the button is switched
    // off too. Leaving here also keeps a missing set, whose wheelPrice is 0, from being marked as
    // bought for free.
    if (ShownCarType() != type || !wheel) {
        if (engine::Button* control = button.Get()) control->interactable = false;
        if (engine::Image* coin = priceImage.Get(); coin && coin->Enabled()) coin->SetEnabled(false);
        return;
    }
    if (engine::Button* control = button.Get()) control->interactable = true;
    const keys::ComposedKey<bool> bought = keys::OwnedWheel(wheelIndex);
    if (wheelPrice() <= 0 && !unlocked) {
        keys::Set(bought, true);
        unlocked = true;
    }
    // Either source is enough; reading the key again also picks up a purchase made since the last
    // frame.
    unlocked = keys::Has(bought) || wheel->unlocked;
    const ModApplier* car = engine::Runtime::Current().FindActiveComponent<ModApplier>();
    ShowPriceTag(priceLabel, priceImage, unlocked, wheelPrice(), car && car->wheelIndex == wheelIndex);
}

void ModificationWheel::OnClick() {
    ModHandler* shop = ModHandler::Instance();
    if (!shop) return;
    if (unlocked) {
        shop->ChangeWheels(wheelIndex);
        return;
    }
    const std::int32_t price = wheelPrice();
    const std::int32_t balance = KestrowAPI::GetCurrency();
    if (balance >= price) {
        // What the player paid for goes on the car at once.
        if (shop->BuyProperty(price, keys::OwnedWheel(wheelIndex).name)) shop->ChangeWheels(wheelIndex);
    } else if (InfoDisplayer* popup = InfoDisplayer::Instance()) {
        popup->ShowInfo("Not enough money",
                        "You have to earn " + std::to_string(std::int64_t{price} - balance) +
                            " more coins to buy this wheel",
                        InfoType::NotEnoughMoney);
    }
}

}  // namespace game
