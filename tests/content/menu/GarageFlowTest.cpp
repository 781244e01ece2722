// The garage and the way between it and the races, driven as a player drives them: pointer clicks on the real
// menu scene's buttons, the keyboard and a game controller through the input simulator, headless.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "content/SceneCatalog.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoading.h"
#include "engine/core/Time.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFrame.h"
#include "engine/ui/UiSystem.h"
#include "game/catalog/Achievements.h"
#include "game/catalog/PlayerCars.h"
#include "game/hud/StatGauge.h"
#include "game/shared/InfoDisplayer.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/ModApplier.h"
#include "game/seams/MenuAds.h"
#include "game/menu/MenuNavigator.h"
#include "game/menu/ModificationColor.h"
#include "game/menu/OpenURLOnClick.h"
#include "game/options/OptionsManager.h"
#include "game/profile/PreferenceStoreX.h"
#include "game/profile/StoredKeys.h"
#include "game/race/GameplayManager.h"
#include "game/seams/OnlineRaceService.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/WheelCollider.h"
#include "kits/vehicle/WheelModel.h"
#include "tests/support/CatalogueScenes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MenuClicks.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::InputSimulator;
using engine::Key;
using engine::PadButton;
using engine::PreferenceStore;
using engine::SceneObject;
using game::MainMenuManager;

// Drives the menu and race scenes the way a player would and then reads the result from scene
// objects, stored preferences and the log. Tests usually store preferences first, open a scene by
// its build index, act through Click, Tap or Press, and step frames so the game can answer. The
// members are built on the base class's runtime, which exists before them and outlives them.
// Helpers find widgets by path, so renaming an object in the menu or race screen breaks the tests
// that name it.
class GarageFlowTest : public testing_support::RuntimeFixture {
protected:
    testing_support::CatalogueScenes scenes;

    // Runs after the members are constructed, so the input system is created after physics and the
    // UI; until then the pointer is empty. The resource root is set before a test body can load a
    // scene.
    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        input = std::make_unique<engine::InputSystem>(runtime);
    }

    /// The garage after it has built its showroom.
    MainMenuManager& OpenGarage() {
        // Build index 1 is the menu. Tests that leave a race check for the same number to prove
        // they are back.
        runtime.LoadScene(1);
        StepFrames(3);
        MainMenuManager* garage = MainMenuManager::Instance();
        // An EXPECT, because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a reference.
        EXPECT_NE(garage, nullptr);
        return *garage;
    }

    /// An object of the menu screen by its path below "Menu Screen", e.g. "Car Select/Next".
    SceneObject* Find(const std::string& path, const char* root = "Menu Screen") {
        return testing_support::FindByPath(runtime, path, root);
    }

    // False both when the object is hidden, by itself or by a parent, and when no object has that
    // path. A negative check therefore also passes for a path that no longer exists, so keep the
    // paths in step with the scene.
    bool Shown(const std::string& path, const char* root = "Menu Screen") {
        SceneObject* object = Find(path, root);
        return object && object->ActiveInHierarchy();
    }

    /// A press and release of the mouse on the middle of the widget, a frame each.
    void Click(const std::string& path, const char* root = "Menu Screen") {
        // The helper cannot call the fixture's StepFrames itself, so it is handed a callable that
        // advances one frame between the pointer's events.
        testing_support::ClickMiddle(runtime, Find(path, root), path, [this] { StepFrames(1); });
    }

    // One frame per tap, so the effect can be checked straight after unless the game needs a
    // further frame to react; those tests step again themselves.
    void Tap(Key key) {
        InputSimulator::KeyTap(key);
        StepFrames(1);
    }
    // Down and up are separate events here, each given its own frame. The release matters: without
    // it the button would still be held when a test presses it a second time.
    void Press(PadButton button) {
        InputSimulator::PadButtonDown(0, button);
        StepFrames(1);
        InputSimulator::PadButtonUp(0, button);
        StepFrames(1);
    }

    /// From the entrance (or the car panel) through the car, mode and track panels into the race, with the car that is on show.
    game::GameplayManager& RaceFromTheGarage() {
        // After a race the menu opens on the car panel instead of the entrance, so PLAY is clicked
        // only when it is there. This lets a test call the helper twice.
        if (Shown("Entrance")) Click("Entrance/Play");
        Click("Car Select/Select");
        Click("Mode Select/Offline");
        Click("Track Select/Track 2");
        Click("Track Select/Race");
        StepFrames(3);
        game::GameplayManager* race = game::GameplayManager::Instance();
        EXPECT_NE(race, nullptr);
        return *race;
    }

    /// Steps until the race clock runs.
    void UntilTheStart(game::GameplayManager& race) {
        // Gives up after 20 * 60 = 1200 frames, so a race that does not start fails the test
        // instead of hanging it.
        for (int i = 0; i < 20 * 60 && !race.raceStarted; ++i) StepFrames(1);
        // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
        ASSERT_TRUE(race.raceStarted);
    }

    // Gives an empty string when there is no popup or it is hidden, so stale text left in a hidden
    // label is not mistaken for a message.
    std::string PopupText() {
        game::InfoDisplayer* popup = game::InfoDisplayer::Instance();
        if (!popup || !popup->notEnoughMoney || !popup->notEnoughMoney->ActiveInHierarchy()) return {};
        return popup->notEnoughMoneyDescText->text;
    }

    testing_support::MemoryPrefs prefs;
    testing_support::LogCapture log;
    engine::PhysicsWorld physics{runtime};
    std::unique_ptr<engine::InputSystem> input;
    engine::UiSystem ui{runtime};
};

TEST_F(GarageFlowTest, AFreshSaveShowsCarZeroOwnedWithItsSelectButtonAndShop) {
    MainMenuManager& garage = OpenGarage();
    EXPECT_TRUE(Shown("Entrance/Play"));
    Click("Entrance/Play");
    EXPECT_TRUE(Shown("Car Select"));
    EXPECT_EQ(garage.selectedPlayerCarIndex, 0);
    // The default is 0 and the test stored nothing, so a 1 can only have been written by the game
    // while the garage opened or the car was shown.
    EXPECT_EQ(PreferenceStore::GetInt("QuillonOwned", 0), 1);
    EXPECT_TRUE(Shown("Car Select/Select"));
    EXPECT_FALSE(Shown("Car Select/Buy"));
    EXPECT_TRUE(Shown("Car Select/Paint And Wheel Shop"));
    EXPECT_EQ(Find("Car Select/Stats/Car Name")->FindComponent<engine::TextLabel>()->text, "Quillon");
    // Each stat is a bar with its figure beside it: the top speed in km/h, the others out of 100.
    const game::StatGauge* stats[3] = {garage.speed.Get(), garage.handling.Get(), garage.brake.Get()};
    for (const game::StatGauge* stat : stats) {
        ASSERT_NE(stat, nullptr);
        EXPECT_GT(stat->Fraction(), 0.0f);
        // Checks the drawn bar and the written figure against the same gauge, so neither can drift
        // from the value behind it.
        EXPECT_FLOAT_EQ(stat->fill->fillAmount, stat->Fraction()) << "the bar shows the stat";
        EXPECT_EQ(stat->figure->text, stat->Figure());
        EXPECT_FALSE(stat->Figure().empty());
    }
    // The expected text comes from the car's own controller, not from a fixed number, so retuning
    // the car does not break the test.
    const float topSpeed = garage.currentCar->FindComponent<vehicle::VehicleController>()->maxspeed;
    EXPECT_EQ(garage.speed->Figure(), std::to_string(std::lround(topSpeed)) + " km/h");
    // The fraction is scaled to 100 and rounded to the nearest whole number: 0.876 would read
    // "88".
    EXPECT_EQ(garage.handling->Figure(), std::to_string(std::lround(garage.handling->Fraction() * 100.0f)));
    EXPECT_EQ(Find("Car Select/Stats/SPEED")->FindComponent<engine::Slider>(), nullptr) << "a gauge, not a control";
    EXPECT_EQ(Find("Coins/Currency")->FindComponent<engine::TextLabel>()->text, "0");
}

TEST_F(GarageFlowTest, ThePlayersPictureOptionsReachTheShowroomCameraAndTheGaragesSwitchesChangeIt) {
    // Stored before the garage opens, because the test is about what the showroom camera takes
    // over from the save when the scene starts.
    game::PreferenceStoreX::SetBool("SSR", true);
    game::PreferenceStoreX::SetBool("LensFlare", false);
    OpenGarage();
    SceneObject* eye = runtime.ActiveScene().FindRoot("Showroom Camera");
    ASSERT_NE(eye, nullptr);
    const engine::Camera& camera = *eye->FindComponent<engine::Camera>();
    EXPECT_TRUE(camera.effects.screenSpaceReflections) << "as stored";
    EXPECT_FALSE(camera.drawLensFlares) << "as stored";
    EXPECT_TRUE(camera.effects.bloom && camera.effects.antiAliasing) << "a fresh save's defaults";
    // Noted before the options are touched, to prove below that the draw distance slider leaves
    // both the clip plane and the fog as they were.
    const float farClip = camera.farClip;
    const float fog = engine::RenderSettings::Active()->environment.fogDensity;

    SceneObject* panel = Find("Options/Options Panel");
    ASSERT_NE(panel, nullptr);
    game::OptionsManager& options = *panel->FindComponent<game::OptionsManager>();
    engine::Toggle& bloom = *options.bloom.Get();
    // The toggle is changed silently and its handler called by hand, so the handler runs once,
    // with the toggle already in its new state. The slider below is treated the same way.
    bloom.SetIsOnWithoutNotify(false);
    options.SetBloom(bloom);
    EXPECT_FALSE(camera.effects.bloom) << "the garage's own options panel switches it at once";
    options.drawDistance.Get()->SetValueWithoutNotify(620.0f);
    options.SetDrawDistance(*options.drawDistance.Get());
    EXPECT_EQ(camera.farClip, farClip) << "the studio is a room: the draw distance is the tracks'";
    EXPECT_EQ(engine::RenderSettings::Active()->environment.fogDensity, fog);
}

TEST_F(GarageFlowTest, NextAndPreviousWrapAroundTheCatalogue) {
    MainMenuManager& garage = OpenGarage();
    Click("Entrance/Play");
    Click("Car Select/Previous");
    // Seven cars, numbered 0 to 6: Previous from 0 lands on 6, and Next from 6 comes back to 0.
    EXPECT_EQ(garage.selectedPlayerCarIndex, 6);
    EXPECT_TRUE(Shown("Car Select/Buy"));  // the last car is for sale
    EXPECT_EQ(Find("Car Select/Buy/Caption")->FindComponent<engine::TextLabel>()->text, "BUY FOR\n800000");
    EXPECT_FALSE(Shown("Car Select/Paint And Wheel Shop"));
    Click("Car Select/Next");
    EXPECT_EQ(garage.selectedPlayerCarIndex, 0);
    // Only the car on show is in the showroom.
    int shown = 0;
    // The showroom holds an instance of the other cars as well and hides them, so the count looks
    // at each car's own active flag.
    for (const auto& car : garage.instantiatedPlayerCars) shown += car->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(garage.currentCar.Get(), garage.instantiatedPlayerCars[0].Get());
}

TEST_F(GarageFlowTest, BuyingWithExactlyThePriceLeavesNothingAndTooFewCoinsChangeNothing) {
    // Exactly the Ferrowind's price, the edge case where a strict "more than" comparison would
    // refuse the sale.
    PreferenceStore::SetInt("Currency", 240000);
    MainMenuManager& garage = OpenGarage();
    Click("Entrance/Play");
    Click("Car Select/Next");
    Click("Car Select/Next");  // Ferrowind, 240000 coins
    ASSERT_EQ(garage.selectedPlayerCarIndex, 2);
    // Asked first: NO or Escape spends nothing.
    Click("Car Select/Buy");
    ASSERT_TRUE(Shown("Confirm Prompt"));
    EXPECT_EQ(Find("Confirm Prompt/Card/Question")->FindComponent<engine::TextLabel>()->text,
              "Buy the Ferrowind for 240000 coins?");
    Click("Confirm Prompt/Card/No");
    EXPECT_FALSE(Shown("Confirm Prompt"));
    Click("Car Select/Buy");
    Tap(Key::Escape);
    // One more frame, so that an Escape leaking through to the panel behind the prompt would have
    // had time to act. The message below describes that failure, as it prints only when the check
    // fails.
    StepFrames(1);
    EXPECT_FALSE(Shown("Confirm Prompt"));
    EXPECT_TRUE(Shown("Car Select")) << "the Escape that answered the prompt also went back a panel";
    // The default of -1 tells a missing key from a wallet of 0, which matters after the purchase,
    // where 0 is the right answer.
    EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), 240000);
    // Stricter than reading a 0: refusing the prompt must not write the key at all.
    EXPECT_FALSE(PreferenceStore::HasKey("FerrowindOwned"));
    Click("Car Select/Buy");
    Click("Confirm Prompt/Card/Yes");
    EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), 0);
    EXPECT_EQ(PreferenceStore::GetInt("FerrowindOwned", 0), 1);
    EXPECT_TRUE(Shown("Car Select/Select"));
    StepFrames(1);
    EXPECT_EQ(Find("Coins/Currency")->FindComponent<engine::TextLabel>()->text, "0");

    // The wallet is refilled while the garage is open. Two steps from car 2 lead to car 4, and
    // 550000 - 250000 leaves the 300000 coins that the popup must name.
    PreferenceStore::SetInt("Currency", 250000);
    Click("Car Select/Next");
    Click("Car Select/Next");  // Strixa, 550000 coins
    ASSERT_EQ(garage.selectedPlayerCarIndex, 4);
    Click("Car Select/Buy");
    EXPECT_EQ(PopupText(), "You have to earn 300000 more coins to buy this car");
    EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), 250000);
    EXPECT_FALSE(PreferenceStore::HasKey("StrixaOwned"));
    EXPECT_TRUE(Shown("Car Select/Buy"));
}

TEST_F(GarageFlowTest, BuyingTheLastCarUnlocksTheEveryCarAchievement) {
    // Four of the seven cars are owned by flag. The Quillon and the Dunemoth become owned in the
    // garage, which leaves only the Corvanta to buy.
    for (const char* car : {"FerrowindOwned", "GravelhornOwned", "StrixaOwned", "ScarabondOwned"})
        PreferenceStore::SetInt(car, 1);
    PreferenceStore::SetInt("Currency", 1000000);
    MainMenuManager& garage = OpenGarage();
    // The key is built from the catalogue's fifth achievement, so its name may change but its
    // place in the list may not.
    const std::string unlockKey = "Achievement Unlocked: " + game::Achievements::Instance()->achievement.at(4).achievementName;
    Click("Entrance/Play");
    Click("Car Select/Next");  // shows the unlocked Dunemoth, which makes it owned
    EXPECT_FALSE(PreferenceStore::HasKey(unlockKey)) << "owning cars by their flags unlocks nothing";
    // From car 1 back to car 0, then round the end of the list to car 6.
    Click("Car Select/Previous");
    Click("Car Select/Previous");  // Corvanta, the last one missing
    ASSERT_EQ(garage.selectedPlayerCarIndex, 6);
    Click("Car Select/Buy");
    Tap(Key::Return);  // yes, from the keyboard
    StepFrames(1);
    // 1000000 less the Corvanta's 800000. Together with the key below it shows that the purchase
    // itself, unlike the stored flags, grants the achievement.
    EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), 200000);
    EXPECT_TRUE(PreferenceStore::HasKey(unlockKey));
}

TEST_F(GarageFlowTest, APaintAndAWheelSetBoughtInTheGarageShowOnTheRacedCar) {
    PreferenceStore::SetInt("Currency", 100000);
    OpenGarage();
    Click("Entrance/Play");
    const std::string shop = "Car Select/Paint And Wheel Shop/";
    Click(shop + "PAINT");
    // Bought with one click, and on the car at once: the tile says it is the fitted one.
    Click(shop + "Paints/Paint 2");  // red, 30000
    // Paint tiles are named from 1 but their ownership keys count from 0, so "Paint 2" is stored
    // as OwnedColor1.
    EXPECT_EQ(PreferenceStore::GetInt("OwnedColor1", 0), 1);
    // 100000 - 30000 leaves 70000; the wheels below take 24000 more and leave 46000.
    EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), 70000);
    // The tile's text is read a frame after the click, so the shop has had a frame to refresh it.
    StepFrames(1);
    EXPECT_EQ(Find(shop + "Paints/Paint 2/Price")->FindComponent<engine::TextLabel>()->text, "FITTED");
    Click(shop + "WHEELS");
    Click(shop + "Wheels/Wheel 2");  // Meshline, 24000
    EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), 46000);
    // Unlike the paint keys, the stored wheel number matches the number in the tile's name.
    EXPECT_EQ(PreferenceStore::GetInt("QuillonSelectedWheel", -1), 2);
    StepFrames(1);
    EXPECT_EQ(Find(shop + "Wheels/Wheel 2/Price")->FindComponent<engine::TextLabel>()->text, "FITTED");
    // A wheel set for the other kind of car cannot be pressed here.
    EXPECT_FALSE(Find(shop + "Wheels/Wheel 27")->FindComponent<engine::Button>()->interactable);

    game::GameplayManager& race = RaceFromTheGarage();
    StepFrames(3);
    vehicle::VehicleController* car = race.currentPlayerCar.Get();
    ASSERT_NE(car, nullptr);
    // Reads the material on the raced car's body instead of the preferences, so the whole way from
    // shop through save to race scene is covered.
    const engine::Color paint = car->Object().FindChild("Body")->FindComponent<engine::MeshRenderer>()->material.baseColor;
    EXPECT_EQ(paint, (engine::Color{1.0f, 0.0f, 0.0f, 1.0f}));
    for (const auto& wheel : car->wheels) {
        ASSERT_TRUE(wheel->model);
        EXPECT_EQ(wheel->model->name, "Meshline");
    }
}

TEST_F(GarageFlowTest, TheCarsOwnPaintCanBeChosenAgainForNothing) {
    constexpr std::int32_t kWallet = 1000000;
    PreferenceStore::SetInt("Currency", kWallet);
    MainMenuManager& garage = OpenGarage();
    Click("Entrance/Play");
    const std::string shop = "Car Select/Paint And Wheel Shop/";
    Click(shop + "PAINT");
    // Looks the label up afresh on each call, so it returns the text of the moment, which changes
    // as paints are bought and fitted.
    const auto tag = [this, &shop](const std::string& tile) {
        return Find(shop + "Paints/" + tile + "/Price")->FindComponent<engine::TextLabel>()->text;
    };
    game::ModApplier* car = garage.currentCar->FindComponent<game::ModApplier>();
    ASSERT_NE(car, nullptr);
    // Copied before anything is bought, as the reference for the swatch, the repainted body and
    // the stored colour.
    const engine::Color own = car->ownPaint;
    StepFrames(1);
    EXPECT_EQ(tag("Factory Paint"), "FITTED") << "a car never painted wears its own paint";
    engine::Color swatch = own;
    // The swatch is compared as opaque, whatever alpha the car's own paint carries.
    swatch.a = 1.0f;
    EXPECT_EQ(Find(shop + "Paints/Factory Paint/Swatch")->FindComponent<engine::Image>()->color, swatch);

    // Must be read before the purchase: only then is the tag a number. Afterwards it says FITTED
    // or UNLOCKED, on which std::stoi would throw.
    const std::int32_t red = std::stoi(tag("Paint 2"));  // its price, on its tag
    Click(shop + "Paints/Paint 2");
    StepFrames(1);
    EXPECT_EQ(tag("Factory Paint"), "FACTORY");
    Click(shop + "Paints/Factory Paint");
    StepFrames(1);
    EXPECT_EQ(car->bodyColor, own);
    EXPECT_EQ(tag("Factory Paint"), "FITTED");
    EXPECT_EQ(tag("Paint 2"), "UNLOCKED") << "the red stays bought";
    EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), kWallet - red) << "going back costs nothing";
    // Transparent black is passed in, not the car's own paint, so the matching colour is not
    // simply what the test supplied.
    EXPECT_EQ(game::ModApplier::Stored(car->CarName(), {0.0f, 0.0f, 0.0f, 0.0f}).paint, own) << "and is stored";

    // The next car's tile (the shop opens for an owned car) shows that car's own paint.
    PreferenceStore::SetInt(game::keys::Owned(game::PlayerCars::Instance()->playerCars[1].CarName()).name, 1);
    Click("Car Select/Next");
    Click(shop + "PAINT");
    StepFrames(1);
    const game::ModApplier* next = garage.currentCar->FindComponent<game::ModApplier>();
    // Makes sure the garage really changed cars; otherwise the swatch check would only repeat the
    // one for the first car.
    ASSERT_NE(next, car);
    swatch = next->ownPaint;
    swatch.a = 1.0f;
    EXPECT_EQ(Find(shop + "Paints/Factory Paint/Swatch")->FindComponent<engine::Image>()->color, swatch);
}

TEST_F(GarageFlowTest, EveryTileOfTheShopLiesInsideTheShopOnEveryScreen) {
    OpenGarage();
    Click("Entrance/Play");
    const std::string shop = "Car Select/Paint And Wheel Shop";
    // Width to height runs from about 1.33 (1024 x 768) through 1.78 to 2.22 and 2.37, so both
    // narrow and very wide layouts are tried.
    for (const engine::Vec2 screen : {engine::Vec2{1280.0f, 720.0f}, engine::Vec2{1024.0f, 768.0f},
                                      engine::Vec2{800.0f, 360.0f}, engine::Vec2{2560.0f, 1080.0f}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + " x " + std::to_string(static_cast<int>(screen.y)));
        // The layout is worked out for a given screen size, so no window has to be resized.
        const engine::UiRect plate = Find(shop)->FindComponent<engine::RectLayout>()->PixelRect(screen);
        int tiles = 0;
        for (const char* panel : {"/Paints", "/Wheels"})
            for (std::size_t i = 0; i < Find(shop + panel)->ChildCount(); ++i) {
                const SceneObject* tile = &Find(shop + panel)->Child(i);
                const engine::UiRect rect = tile->FindComponent<engine::RectLayout>()->PixelRect(screen);
                EXPECT_GE(rect.min.x, plate.min.x) << tile->Name();
                EXPECT_LE(rect.max.x, plate.max.x) << tile->Name();
                EXPECT_GE(rect.min.y, plate.min.y) << tile->Name();
                EXPECT_LE(rect.max.y, plate.max.y) << tile->Name();
                // Y grows upwards from the bottom of the screen, so a negative minimum means the
                // tile hangs off the lower edge. The plate checks alone would miss this if the
                // plate hung off too.
                EXPECT_GE(rect.min.y, 0.0f) << tile->Name() << " is below the screen's edge";
                ++tiles;
            }
        // 38 tiles in all. The count also keeps the test from passing when a panel is empty and
        // the loop checks nothing.
        EXPECT_EQ(tiles, 10 + 28) << "the factory paint, nine paints and every wheel set";
    }
}

/// A room as the menu sees it: the player is in one, or not.
class RoomOfOne final : public game::OnlineRaceService {
public:
    explicit RoomOfOne(bool& inRoom) : inRoom(inRoom) {}
    void SetAutomaticSceneSync(bool) override {}
    int LocalActorNumber() const override { return 1; }
    engine::SceneObject* InstantiateNetworked(const std::string&, engine::Vec3, engine::Quat) override { return nullptr; }
    void LeaveRoom(bool) override {}
    bool InRoom() const override { return inRoom; }

private:
    // A reference to the test's own variable, so the test can change the answer after handing the
    // service over. The variable must outlive the service.
    bool& inRoom;
};

// A full-screen ad holds this game's clock, so a room's race would start without the player under it.
TEST_F(GarageFlowTest, OpeningATrackShowsTheInterstitialOnlyOutsideARoom) {
    int interstitials = 0;
    // Replaces the ad call with a counter, so the test sees each request without an ad being
    // shown.
    game::MenuAds::Current().gmaInterstitial = [&] { ++interstitials; };
    OpenGarage();
    bool inRoom = true;
    // Must come after the garage has opened, because the menu installs a service of its own, which
    // would take this one's place.
    game::OnlineRaceService::Install(std::make_unique<RoomOfOne>(inRoom));  // over the menu's own
    RaceFromTheGarage();
    EXPECT_EQ(interstitials, 0) << "in a room";

    // Changed before the menu loads again, so the second trip to the track starts outside a room.
    inRoom = false;
    runtime.LoadScene(1);
    StepFrames(2);
    RaceFromTheGarage();
    // The count was still 0 after the first race, so this 1 belongs to the second.
    EXPECT_EQ(interstitials, 1) << "offline";
    // Removes the service before inRoom goes out of scope, since RoomOfOne refers to that
    // variable.
    game::OnlineRaceService::Install(nullptr);
}

TEST_F(GarageFlowTest, QuitAndFinishBothReturnToTheCarPanelWithTheClockRunning) {
    int uaInterstitials = 0, banners = 0;
    game::MenuAds::Current().uaInterstitial = [&] { ++uaInterstitials; };
    game::MenuAds::Current().gmaBanner = [&] { ++banners; };
    OpenGarage();
    EXPECT_EQ(uaInterstitials + banners, 0) << "the first start of the menu shows no ads";

    // Quit from the pause panel, with Q.
    game::GameplayManager& race = RaceFromTheGarage();
    UntilTheStart(race);
    Tap(Key::Escape);
    // A pause shows in two places, the silenced audio and a time scale of 0. Both must be undone
    // on the way out, or the menu would open frozen and mute; that is checked after the quit.
    ASSERT_TRUE(engine::AudioListener::Paused());
    ASSERT_EQ(engine::Time::Scale(), 0.0f);
    // Asked first: N keeps the race paused, and the keys meanwhile reach nothing behind the prompt.
    Tap(Key::Q);
    StepFrames(1);
    ASSERT_TRUE(Shown("Pause Panel/Confirm Prompt", "Race Screen"));
    Tap(Key::N);
    StepFrames(2);
    EXPECT_FALSE(Shown("Pause Panel/Confirm Prompt", "Race Screen"));
    // Build index 2 is the track, so answering N has not left the race.
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 2);
    EXPECT_TRUE(engine::AudioListener::Paused());
    Tap(Key::Q);
    StepFrames(1);
    Tap(Key::Y);
    StepFrames(3);
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 1);
    EXPECT_TRUE(Shown("Car Select"));
    EXPECT_FALSE(Shown("Entrance"));
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::Paused());
    // The first opening of the menu counted nothing, so the one interstitial and one banner both
    // come from returning out of the race.
    EXPECT_EQ(uaInterstitials, 1);
    EXPECT_EQ(banners, 1);

    // Finish, then the results' QUIT through the keyboard; Escape, P and the pad's B do nothing there.
    Click("Car Select/Select");
    Click("Mode Select/Offline");
    // No track tile is clicked this time, and the race still opens scene 2, as checked below.
    Click("Track Select/Race");
    StepFrames(3);
    game::GameplayManager* second = game::GameplayManager::Instance();
    ASSERT_NE(second, nullptr);
    UntilTheStart(*second);
    // Ends the race by a direct call, since driving it to the finish is not what is tested.
    second->FinishRace();
    StepFrames(2);
    Tap(Key::Escape);
    Tap(Key::P);
    Press(PadButton::B);
    StepFrames(2);
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 2);
    EXPECT_FALSE(engine::AudioListener::Paused());
    SceneObject* quit = Find("Results Panel/Card/Buttons/Quit", "Race Screen");
    ASSERT_NE(quit, nullptr);
    auto* navigator = runtime.ActiveScene().FindRoot("Race Screen")->FindComponent<game::MenuNavigator>();
    // Walks the focus to the right until it reaches Quit, so the test does not depend on the order
    // of the buttons. Twelve taps are the limit, and the ASSERT below catches a Quit that was not
    // reached.
    for (int i = 0; i < 12 && navigator->Focused() != quit->FindComponent<engine::Selectable>(); ++i) Tap(Key::Right);
    ASSERT_EQ(navigator->Focused(), quit->FindComponent<engine::Selectable>());
    Tap(Key::Return);
    StepFrames(3);
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 1);
    EXPECT_TRUE(Shown("Car Select"));
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    // One more than after the first return: leaving through the results shows an interstitial just
    // as quitting from the pause does.
    EXPECT_EQ(uaInterstitials, 2);
}

TEST_F(GarageFlowTest, WhileTheCarCanBeDrivenEnterAndPadADoNotPressTheRaceScreensButtons) {
    OpenGarage();
    game::GameplayManager& race = RaceFromTheGarage();
    UntilTheStart(race);
    // In a menu, a direction key brings up the focus and Return or A presses what has it. The same
    // pairs are sent here, from keyboard and pad, to show that they do not reach the pause button
    // during the drive.
    Tap(Key::Right);
    Tap(Key::Return);
    Press(PadButton::A);
    Press(PadButton::DPadRight);
    Press(PadButton::A);
    EXPECT_FALSE(engine::AudioListener::Paused()) << "the pause button was not pressed";
    // Also proves that the pad is being heard, so the silence before it was not just missing
    // input.
    Press(PadButton::Start);
    EXPECT_TRUE(engine::AudioListener::Paused()) << "the pad's Start pauses";
}

TEST_F(GarageFlowTest, KeyboardPadAndTouchMoveThroughThePanelsAndBack) {
    OpenGarage();
    auto* navigator = runtime.ActiveScene().FindRoot("Menu Screen")->FindComponent<game::MenuNavigator>();
    Tap(Key::Return);  // the first press shows the focus on the first control: PLAY
    ASSERT_NE(navigator->Focused(), nullptr);
    EXPECT_EQ(&navigator->Focused()->Object(), Find("Entrance/Play"));
    // The first Return only showed the focus; this second one presses the focused PLAY button.
    Tap(Key::Return);
    EXPECT_TRUE(Shown("Car Select"));
    Tap(Key::Escape);
    EXPECT_TRUE(Shown("Entrance"));
    EXPECT_TRUE(Shown("Top And Bottom Bar"));
    Press(PadButton::DPadDown);
    Press(PadButton::A);
    EXPECT_TRUE(Shown("Car Select")) << "the D-pad and A work the same";
    Press(PadButton::B);
    EXPECT_TRUE(Shown("Entrance"));

    // A finger on PLAY works as a click.
    const engine::UiFrame frame = engine::UiFrame::Build(runtime, engine::Input::ScreenSize());
    // The button's centre is taken while the entrance is on show, in pixels of the current screen,
    // which is what the simulated finger needs.
    const engine::Vec2 play = frame.Find(Find("Entrance/Play"))->PixelRect().Center();
    // Finger 1 goes down and up at the same point in separate frames, so it reads as a tap and not
    // as a drag.
    InputSimulator::FingerDown(1, play);
    StepFrames(1);
    InputSimulator::FingerUp(1, play);
    StepFrames(1);
    EXPECT_TRUE(Shown("Car Select"));
}

TEST_F(GarageFlowTest, AStoredTrackIndexThatIsNoTrackOpensTheFirstTrack) {
    PreferenceStore::SetInt("SelectedLevelIndex", 1);  // the menu itself
    OpenGarage();
    Click("Entrance/Play");
    Click("Car Select/Select");
    Click("Mode Select/Offline");
    // Race is pressed without picking a track, so the stored index 1 is still the choice the menu
    // has to deal with.
    Click("Track Select/Race");
    StepFrames(2);
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 2);
    // The log line shows that the bad index was noticed and replaced by 2, and that track 2 did
    // not open by chance.
    EXPECT_TRUE(engine::Log::Contains("Build index 1 is no track; opening track 2"));
}

// A stored choice the race must not use: a car index past the catalogue, and a car that was never bought.
TEST_F(GarageFlowTest, TheRaceNeverRunsACarThatIsNotThereOrNotOwned) {
    struct Case {
        // The first case is an index beyond the seven cars, the second a real car without an owned
        // flag; both must end at car 0.
        std::int32_t stored;
        const char* says;
    } cases[] = {{99, "SelectedPlayerCarIndex 99 names no car of the catalogue; car 0 is used"},
                 {2, "Car 2 is not owned; owned car 0 is used"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Emptied for each case, so the expected message must come from this load and not from an
        // earlier one.
        engine::Log::ClearMemory();
        PreferenceStore::SetInt("SelectedPlayerCarIndex", c.stored);
        // Loads the track directly, without the garage, so the stored index reaches the race
        // unchanged.
        runtime.LoadScene(2);
        StepFrames(3);
        game::GameplayManager* race = game::GameplayManager::Instance();
        ASSERT_NE(race, nullptr);
        ASSERT_NE(race->currentPlayerCar.Get(), nullptr);
        EXPECT_EQ(race->currentPlayerCar->carTemplate->name, "Quillon");
        EXPECT_TRUE(engine::Log::Contains(c.says));
    }
}

// The pop-up (achievements, messages) has a place of its own on the race screen, clear of the points and combo.
TEST_F(GarageFlowTest, TheTrackPopupSitsClearOfThePointsPanel) {
    runtime.LoadScene(2);
    StepFrames(2);
    UntilTheStart(*game::GameplayManager::Instance());
    for (const char* kind : {"Reward", "Not Enough Money", "Info"}) {
        SCOPED_TRACE(kind);
        // Each popup is switched on by hand instead of through a game event, and off again at the
        // end of the loop, so they are measured one at a time.
        Find(kind, "Popup Canvas")->SetActive(true);
        // Built after the popup is switched on, so that the frame includes it.
        const engine::UiFrame frame = engine::UiFrame::Build(runtime, engine::Input::ScreenSize());
        const engine::UiElement* popup = frame.Find(Find(kind, "Popup Canvas"));
        const engine::UiElement* points = frame.Find(Find("Race Panel/Points", "Race Screen"));
        ASSERT_TRUE(popup && points);
        const engine::UiRect a = popup->PixelRect(), b = points->PixelRect();
        // Two rectangles are apart if one lies wholly below, above, left or right of the other.
        // The comparisons are strict, so touching edges fail: a popup ending at y 100 does not
        // clear a panel starting at 100.
        EXPECT_TRUE(a.max.y < b.min.y || a.min.y > b.max.y || a.max.x < b.min.x || a.min.x > b.max.x);
        Find(kind, "Popup Canvas")->SetActive(false);
    }
}

// The credits' links open the game's page, its App Store page and the portal's page for other websites, each
// once, on the player's press.
TEST_F(GarageFlowTest, TheCreditsOpenTheGamesPages) {
    std::vector<std::string> opened;
    // Records the addresses in place of opening them, and returns true to report success, so no
    // browser starts during the test.
    game::UrlOpener::Current().open = [&](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    OpenGarage();
    Click("Top And Bottom Bar/Credits");
    ASSERT_TRUE(Shown("Credits"));
    Click("Credits/Card/Website");
    Click("Credits/Card/App Store");
    Click("Credits/Card/For Websites");
    // Comparing whole lists checks order and number as well as content: a link that opened twice
    // would leave four entries and fail.
    EXPECT_EQ(opened, (std::vector<std::string>{game::PortalAddresses::Home(), game::PortalAddresses::AppStore(),
                                                game::PortalAddresses::ForSites()}));
    EXPECT_FALSE(engine::Log::Contains("Refused to open"));
}

}  // namespace
