/*
 * Links the shop's buttons to the car on show and to the save. A paint or wheel set not yet owned
 * goes through BuyProperty first; ChangeChassisColor or ChangeWheels then sets fields on the
 * active ModApplier and lets its UpdateStats apply and store them. The tabs share orgButtonColor,
 * read once at creation, as the colour they return to.
 */
#include "game/menu/ModHandler.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/menu/ModApplier.h"
#include "game/catalog/SelectableWheels.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/StoredKeys.h"

namespace game {
namespace {

// Matches the nine values of pickedColor, whose positions 0 to 8 number the ownership keys; a
// paint added there is not counted until this grows too.
constexpr int kPaints = 9;
// The wheel sets the collection counts, the first of the catalogue; sets added after them are extras.
constexpr std::size_t kCollectedWheels = 26;
constexpr std::size_t kEveryModAchievement = 1;

// The first wheel sets of the catalogue and every paint. A wheel set the catalogue hands out (flagged unlocked) is
// owned without a purchase and never gets a key, so it counts as the shop shows it: owned.
bool OwnsEveryModification() {
    const auto catalogue = SelectableWheels::Instance();
    if (!catalogue) return false;
    for (std::size_t i = 0; i < kCollectedWheels; ++i) {
        // An index past the end of the catalogue counts as not handed out and so needs a key: with
        // 20 sets listed, 20 to 25 must each have one.
        const bool handedOut = i < catalogue->wheels.size() && catalogue->wheels[i].unlocked;
        if (!handedOut && !keys::Has(keys::OwnedWheel(static_cast<std::int64_t>(i)))) return false;
    }
    for (int i = 0; i < kPaints; ++i)
        if (!keys::Has(keys::OwnedColor(i))) return false;
    return true;
}

void SetShown(const engine::Handle<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* target = object.Get()) target->SetActive(shown);
}

void Tint(const engine::Handle<engine::Button>& tab, const engine::Color& color) {
    if (engine::Button* button = tab.Get())
        if (auto* image = button->Object().FindComponent<engine::Image>()) image->color = color;
}

}  // namespace

void ModHandler::OnCreate() {
    instance.Set(this);
    if (engine::Button* paintTab = bodyPaintButton.Get())
        if (auto* image = paintTab->Object().FindComponent<engine::Image>()) orgButtonColor = image->color;
}

void ModHandler::ChooseClass(engine::SceneObject* panel) {
    // All three are closed whatever was open before, so switching panels needs no record of the
    // last one.
    SetShown(colorClass, false);
    SetShown(wheelClass, false);
    SetShown(upgradesClass, false);
    if (panel) panel->SetActive(true);
    SetShown(emptyHint, panel == nullptr);
    if (!panel) {
        Tint(bodyPaintButton, orgButtonColor);
        Tint(rimButton, orgButtonColor);
        Tint(upgradeButton, orgButtonColor);
    }
}

void ModHandler::CheckButtonColors(engine::Button& tab) {
    Tint(bodyPaintButton, orgButtonColor);
    Tint(rimButton, orgButtonColor);
    Tint(upgradeButton, orgButtonColor);
    if (auto* image = tab.Object().FindComponent<engine::Image>()) image->color = kPressedTab;
}

void ModHandler::ChangeChassisColor(const engine::Color& color) {
    ModApplier* car = engine::Runtime::Current().FindActiveComponent<ModApplier>();
    if (!car) return;
    car->bodyColor = color;
    car->UpdateStats();
}

void ModHandler::ChangeWheels(std::int32_t wheelIndex) {
    ModApplier* car = engine::Runtime::Current().FindActiveComponent<ModApplier>();
    const auto wheels = SelectableWheels::Instance();
    if (!car || !wheels || wheelIndex < 0 || static_cast<std::size_t>(wheelIndex) >= wheels->wheels.size()) return;
    // Model and index change together, because UpdateStats stores wheelIndex whenever
    // selectedWheel is set.
    car->selectedWheel = wheels->wheels[static_cast<std::size_t>(wheelIndex)].Model();
    car->wheelIndex = wheelIndex;
    car->UpdateStats();
}

// Does not compare the price with the balance; the shop buttons do that before they call.
bool ModHandler::BuyProperty(std::int32_t price, const std::string& key) {
    bool stored = false;
    {
        engine::PreferenceStore::Batch batch;  // the mark and the payment together
        engine::PreferenceStore::SetInt(key, 1);
        KestrowAPI::ConsumeCurrency(price);
        stored = batch.Commit();
    }
    // Checked once the batch is closed, so that the key just written counts towards the full set.
    if (OwnsEveryModification()) KestrowAPI::UnlockAchievementAt(kEveryModAchievement);
    return stored;
}

}  // namespace game
