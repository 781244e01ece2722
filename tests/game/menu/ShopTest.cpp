// The paint and wheel shop's rules on bare objects: what a paint paints and stores, a car's stored paint and
// wheels coming back when it is enabled, wheel buttons for the other kind of car, and the every-item achievement.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Resources.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/catalog/Achievements.h"
#include "game/shared/InfoDisplayer.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/ModApplier.h"
#include "game/menu/ModHandler.h"
#include "game/menu/ModificationColor.h"
#include "game/menu/ModificationWheel.h"
#include "game/catalog/PlayerCars.h"
#include "game/catalog/SelectableWheels.h"
#include "game/profile/PreferenceStoreX.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "kits/vehicle/WheelCollider.h"
#include "kits/vehicle/WheelModel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::PreferenceStore;
using game::PreferenceStoreX;

// Car() and Button() build just the objects a test needs, and every shop action then runs against
// the preferences, which the tests both seed and read back. Order matters: what a component reads
// when it starts has to be stored or assigned before the frame that starts it.
class ShopTest : public testing_support::RuntimeFixture {
protected:
    // googletest runs this before each test body, so the resource root is set before a test first
    // asks for a catalogue through Instance().
    void SetUp() override { engine::Resources::SetRoot(CS_TEST_RESOURCES); }

    /// Catalogue car `index` with its body renderer and applier, started.
    game::ModApplier& Car(std::size_t index) {
        auto carTemplate = game::PlayerCars::Instance()->playerCars.at(index).Template();
        vehicle::VehicleController& car =
            vehicle::VehicleSpawner::Spawn(runtime.ActiveScene(), carTemplate, engine::Vec3(0.0f), engine::IdentityRotation());
        auto& applier = car.Object().AddComponent<game::ModApplier>();
        // The renderer is assigned before the frame below is stepped, so the applier already has
        // something to paint when it starts. For the same reason a test that wants stored paint or
        // wheels must write them before it calls Car().
        applier.bodyRenderer = &car.Object().CreateChild("Body").AddComponent<engine::MeshRenderer>();
        StepFrames(1);
        return applier;
    }

    /// A shop button with a price tag (a child label on a coin plate).
    template <class Seller>
    Seller& Button() {
        auto& object = Create("Button");
        object.AddComponent<engine::Button>();
        auto& tag = object.CreateChild("Price");
        tag.AddComponent<engine::Image>();
        tag.AddComponent<engine::TextLabel>();
        // The seller goes on last, when the button and price tag already exist, and no test
        // assigns its button, priceLabel or priceImage: it has to find them itself. No frame is
        // stepped here, so the caller can still set the paint, wheel or price before it starts.
        return object.AddComponent<Seller>();
    }

    testing_support::MemoryPrefs prefs;
    testing_support::LogCapture log;
};

// Orange is worked out as (1, 0, 0, 1) plus half of (0, 1, 0, 1), which gives (1, 0.5, 0, 1.5).
// The alpha above 1 is expected on the material and in the save alike, so clamping it in either
// place would fail here.
TEST_F(ShopTest, PaintsAreTheTableColoursAndOrangeKeepsItsAlphaInTheSave) {
    struct Row {
        game::pickedColor paint;
        engine::Color color;
    } rows[] = {
        {game::pickedColor::Orange, {1.0f, 0.5f, 0.0f, 1.5f}},  // red plus half of green, alphas added
        {game::pickedColor::Red, {1.0f, 0.0f, 0.0f, 1.0f}},
        {game::pickedColor::Cyan, {0.0f, 1.0f, 1.0f, 1.0f}},
        {game::pickedColor::Pink, {1.0f, 0.0f, 0.5f, 1.0f}},
        {static_cast<game::pickedColor>(9), {0.0f, 0.0f, 0.0f, 0.0f}},  // outside the list
    };
    for (const Row& row : rows) EXPECT_EQ(game::PaintColor(row.paint), row.color) << static_cast<int>(row.paint);

    game::ModApplier& car = Car(0);
    auto& shop = Create("Shop").AddComponent<game::ModHandler>();
    StepFrames(1);
    // Only the colour is passed. The handler picks the car itself, and the paint lands on car 0
    // and under that car's own key.
    shop.ChangeChassisColor(game::PaintColor(game::pickedColor::Orange));
    EXPECT_EQ(car.bodyRenderer->material.baseColor, (engine::Color{1.0f, 0.5f, 0.0f, 1.5f}));
    EXPECT_EQ(PreferenceStoreX::GetColor("QuillonBodyColor", {}).a, 1.5f);
}

TEST_F(ShopTest, ACarComesBackWithItsStoredPaintAndWheelsAndANeverPaintedOneKeepsItsOwnPaint) {
    // Both values are stored before Car(1) spawns the car, because it is the car's start that
    // reads them back.
    PreferenceStoreX::SetColor("DunemothBodyColor", {0.0f, 0.0f, 1.0f, 1.0f});
    PreferenceStore::SetInt("DunemothSelectedWheel", 3);
    game::ModApplier& painted = Car(1);
    EXPECT_EQ(painted.bodyRenderer->material.baseColor, (engine::Color{0.0f, 0.0f, 1.0f, 1.0f}));
    // The stored 3 is an index into the wheel catalogue, so the expected name is looked up there
    // and the test survives a renamed wheel set.
    const std::string fitted = game::SelectableWheels::Instance()->wheels.at(3).WheelName();
    for (const auto& wheel : painted.carController->wheels) {
        ASSERT_TRUE(wheel->model);
        EXPECT_EQ(wheel->model->name, fitted);
        // The collider has to take over the radius of the fitted model, or the wheel would be
        // drawn at one size and simulated at another.
        EXPECT_EQ(wheel->radius, wheel->model->radius);
    }

    game::ModApplier& plain = Car(0);
    // The expected paint is read from the car's own template, so the test holds whatever colour
    // the catalogue gives it.
    const engine::Vec4 own = plain.carController->carTemplate->bodyPaint.baseColor;
    EXPECT_EQ(plain.bodyRenderer->material.baseColor, (engine::Color{own.r, own.g, own.b, own.a}));
    // Starting an unpainted car writes its own paint to the save. Wheels differ: with no choice
    // stored, no key is written and no model is fitted.
    EXPECT_EQ(PreferenceStoreX::GetColor("QuillonBodyColor", {}), (engine::Color{own.r, own.g, own.b, own.a}));
    EXPECT_FALSE(PreferenceStore::HasKey("QuillonSelectedWheel"));
    EXPECT_FALSE(plain.carController->wheels[0]->model);
}

TEST_F(ShopTest, PricesShowUntilBoughtAndTooFewCoinsSayHowManyAreMissing) {
    auto& shop = Create("Shop").AddComponent<game::ModHandler>();
    // Its price is left untouched and counts as free. The owned keys end in the paint's number, 5
    // for White here and 3 for Blue further down.
    auto& free = Button<game::ModificationColor>();
    free._pickedColor = game::pickedColor::White;
    auto& paint = Button<game::ModificationColor>();
    paint._pickedColor = game::pickedColor::Blue;
    paint.colorPrice = 5000;
    PreferenceStore::SetInt("Currency", 1200);
    StepFrames(2);
    EXPECT_EQ(PreferenceStore::GetInt("OwnedColor5", 0), 1) << "a free paint is owned as soon as it is shown";
    EXPECT_EQ(free.priceLabel->text, "UNLOCKED");
    EXPECT_FALSE(free.priceImage->Enabled());
    EXPECT_EQ(paint.priceLabel->text, "5000");
    EXPECT_TRUE(paint.priceImage->Enabled());
    auto& popup = Create("Popup").AddComponent<game::InfoDisplayer>();
    auto& panel = popup.Object().CreateChild("Not Enough Money");
    popup.notEnoughMoney = &panel;
    popup.notEnoughMoneyDescText = &panel.AddComponent<engine::TextLabel>();
    // Hidden first, so that finding the panel active after the click proves that the refused
    // purchase opened it.
    panel.SetActive(false);
    StepFrames(1);
    paint.OnClick();
    EXPECT_TRUE(panel.ActiveSelf());
    // 5000 for the paint less the 1200 in hand leaves 3800. A refused purchase must change neither
    // the ownership key nor the coins.
    EXPECT_EQ(popup.notEnoughMoneyDescText->text, "You have to earn 3800 more coins to buy this color");
    EXPECT_FALSE(PreferenceStore::HasKey("OwnedColor3"));
    EXPECT_EQ(PreferenceStore::GetInt("Currency", 0), 1200);
    // Exactly the price, to show that an equal balance is enough and leaves 0. The fallback of -1
    // in the check keeps a missing key from passing for that 0.
    PreferenceStore::SetInt("Currency", 5000);
    paint.OnClick();
    StepFrames(1);
    EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), 0);
    EXPECT_EQ(paint.priceLabel->text, "UNLOCKED");
    (void)shop;
}

TEST_F(ShopTest, WheelButtonsForTheOtherKindOfCarCannotBePressedAndShowNoPrice) {
    auto& garage = Create("Garage").AddComponent<game::MainMenuManager>();  // no showroom: car 0 is "on show"
    Create("Shop").AddComponent<game::ModHandler>();
    const auto& wheels = game::SelectableWheels::Instance()->wheels;
    std::size_t offroad = 0, catalogueUnlocked = 0, forSale = 0;
    // Picks the first suitable set of each kind from the catalogue instead of fixing indices. For
    // offroad and forSale 0 means none found yet, while catalogueUnlocked holds the index plus
    // one, so that a set at index 0 still counts as found.
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        if (wheels[i].carType == game::CarType::Offroad && wheels[i].price > 0 && !offroad) offroad = i;
        if (wheels[i].unlocked && !catalogueUnlocked) catalogueUnlocked = i + 1;
        if (wheels[i].carType == game::CarType::Racing && wheels[i].price > 0 && !forSale) forSale = i;
    }
    ASSERT_GT(offroad, 0u);
    ASSERT_GT(forSale, 0u);
    auto& other = Button<game::ModificationWheel>();
    other.wheelIndex = static_cast<std::int32_t>(offroad);
    other.type = game::CarType::Offroad;
    // Its type is left at the default, which has to suit the racing car on show; only the offroad
    // button sets one.
    auto& fits = Button<game::ModificationWheel>();
    fits.wheelIndex = static_cast<std::int32_t>(forSale);
    auto& stock = Button<game::ModificationWheel>();
    stock.wheelIndex = static_cast<std::int32_t>(catalogueUnlocked - 1);
    StepFrames(2);
    ASSERT_EQ(garage.selectedPlayerCarIndex, 0);  // a racing car
    EXPECT_FALSE(other.button->interactable);
    EXPECT_FALSE(other.priceImage->Enabled());
    EXPECT_TRUE(fits.button->interactable);
    EXPECT_EQ(fits.priceLabel->text, std::to_string(wheels[forSale].price));
    // No ownership key was stored for this set, so the flag must have come from the catalogue.
    EXPECT_TRUE(stock.unlocked) << "a wheel set flagged unlocked needs no purchase";
    EXPECT_EQ(stock.priceLabel->text, "UNLOCKED");
}

// BuyProperty takes the price without looking at the balance: three purchases of 100 from an empty
// purse end at -300. The check for enough coins belongs to the shop button's click.
TEST_F(ShopTest, TheLastMissingItemOfAllWheelsAndPaintsUnlocksTheAchievement) {
    auto& shop = Create("Shop").AddComponent<game::ModHandler>();
    StepFrames(1);
    const std::string unlockKey = "Achievement Unlocked: " + game::Achievements::Instance()->achievement.at(1).achievementName;
    // Of the 26 wheel sets the collection counts, every one the catalogue sells bought except the last; those it
    // hands out are never bought, and the sets after the 26th are extras nobody has to buy.
    const auto& wheels = game::SelectableWheels::Instance()->wheels;
    constexpr std::size_t last = 25;
    ASSERT_GT(wheels.size(), last + 1) << "the catalogue has extras to leave out";
    // The set held back must be one that has to be bought; if the catalogue handed it out, nothing
    // would be missing at the check halfway through.
    ASSERT_FALSE(wheels[last].unlocked);
    // Sets the catalogue hands out get no key, so the achievement has to count them as owned
    // without one. Writing the keys directly costs no coins.
    for (std::size_t i = 0; i < last; ++i)
        if (!wheels[i].unlocked) PreferenceStore::SetInt("OwnedWheel" + std::to_string(i), 1);
    // Paints 0 to 6 are written here and 7 and 8 are bought below, which makes nine. After that
    // only wheel set 25 is missing.
    for (int i = 0; i < 7; ++i) PreferenceStore::SetInt("OwnedColor" + std::to_string(i), 1);
    shop.BuyProperty(100, "OwnedColor7");
    shop.BuyProperty(100, "OwnedColor8");
    EXPECT_FALSE(PreferenceStore::HasKey(unlockKey)) << "the last wheel set is still missing";
    shop.BuyProperty(100, "OwnedWheel" + std::to_string(last));
    EXPECT_TRUE(PreferenceStore::HasKey(unlockKey));
    EXPECT_EQ(PreferenceStore::GetInt("Currency", 0), -300);
}

}  // namespace
