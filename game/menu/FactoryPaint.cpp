/*
 * Keeps a paint tile in step with the car on show and, on a click, hands that car's own paint to
 * the shop. The car is looked up anew each time, so the tile follows a change of car; without one
 * the swatch keeps its colour and the tag reads FACTORY.
 */
#include "game/menu/FactoryPaint.h"

#include "engine/core/Runtime.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/menu/ModApplier.h"
#include "game/menu/ModHandler.h"
#include "game/menu/ShopPriceTag.h"

namespace game {

void FactoryPaint::OnFirstFrame() {
    if (!priceLabel) FindPriceTag(Object(), priceLabel, priceImage);
}

void FactoryPaint::OnFrame() {
    const ModApplier* car = engine::Runtime::Current().FindActiveComponent<ModApplier>();
    if (engine::Image* shown = swatch.Get(); shown && car) {
        engine::Color paint = car->ownPaint;
        // Only the swatch is made opaque; the FITTED test and the click use the paint with its own
        // alpha.
        paint.a = 1.0f;
        shown->color = paint;
    }
    // Never for sale: the tag names the paint until the car wears it.
    if (engine::Image* coin = priceImage.Get(); coin && coin->Enabled()) coin->SetEnabled(false);
    if (engine::TextLabel* tag = priceLabel.Get()) {
        const char* shown = car && car->bodyColor == car->ownPaint ? "FITTED" : "FACTORY";
        if (tag->text != shown) tag->text = shown;
    }
}

void FactoryPaint::OnClick() {
    const ModApplier* car = engine::Runtime::Current().FindActiveComponent<ModApplier>();
    ModHandler* shop = ModHandler::Instance();
    if (car && shop) shop->ChangeChassisColor(car->ownPaint);
}

}  // namespace game
