/*
 * Lays out the main menu as a tree of canvas widgets and stores handles to its panels, labels and
 * buttons in the garage (MainMenuManager), which drives them from then on. Callbacks keep a Handle
 * and read the target panel from the garage when pressed, so a button may lead to a panel that is
 * built after it. Only the entrance starts active; the way in runs over car select and mode select
 * to the track cards or the online lobby, and GoBack walks it in reverse. Buttons that sell paint
 * or wheels call a seller component on the button itself instead of the garage. BuildPopup is
 * independent of the rest: it makes a second canvas with its own message panels.
 */
#include "content/menu/MenuScreenBuilder.h"

// Index: helpers · coin display and bars · entrance · car select and shop · mode and track select · the small
// panels · Build · the pop-up.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "content/menu/OnlineLobbyBuilder.h"
#include "content/options/OptionsPanelBuilder.h"
#include "content/track/TrackGeometry.h"
#include "content/ui/WidgetBlocks.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/hud/ConfirmPrompt.h"
#include "game/hud/NumberText.h"
#include "game/hud/StatGauge.h"
#include "game/shared/InfoDisplayer.h"
#include "game/menu/FactoryPaint.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MenuNavigator.h"
#include "game/menu/ModHandler.h"
#include "game/menu/ModificationColor.h"
#include "game/menu/ModificationWheel.h"
#include "game/menu/OpenURLOnClick.h"
#include "game/catalog/SelectableWheels.h"
#include "game/menu/UISkipIntro.h"
#include "game/online/LobbyMainPanel.h"
#include "game/online/OnlineOnlyButton.h"
#include "game/options/OptionsManager.h"
#include "game/profile/StoredKeys.h"
#include "game/services/GP_Manager.h"

namespace content {
namespace {

using engine::Color;
using engine::Handle;
using engine::SceneObject;
using engine::TextAlign;
using engine::Vec2;
using game::MainMenuManager;
namespace keys = game::keys;
using namespace content::ui;

constexpr float kReferenceWidth = 1920.0f;  // (canvas units) the canvas the screen is laid out on
constexpr float kReferenceHeight = 1080.0f;
constexpr float kMargin = 24.0f;  // (canvas units) from the screen's edges
constexpr Vec2 kButton{300.0f, 96.0f};  // a bar button; 64 pixels tall at 1280 x 720
constexpr Color kChosenCard{0.16f, 0.12f, 0.06f, 0.95f};  // the track the RACE button opens

/// A call on the garage that does nothing once it is gone.
std::function<void()> OnGarage(MainMenuManager& garage, std::function<void(MainMenuManager&)> action) {
    // The callback stores a handle, not the reference, because the button may still be pressed
    // after the garage is destroyed; Get then gives null and the press is dropped.
    Handle<MainMenuManager> handle(&garage);
    return [handle, action = std::move(action)] {
        if (MainMenuManager* live = handle.Get()) action(*live);
    };
}

// Takes a pointer to the garage's field rather than the panel itself, since the field is often
// still empty when the button is made: PLAY names carSelectMenu before BuildCarSelect has filled
// it. The field is read at the press.
std::function<void()> Open(MainMenuManager& garage, Handle<SceneObject> MainMenuManager::* panel, bool withBars = false) {
    return OnGarage(garage, [panel, withBars](MainMenuManager& live) {
        live.OpenMenu((live.*panel).Get());
        // Switched on after OpenMenu, so the bars end up visible whatever the panel change did to
        // them. GoBack keeps the same order.
        if (withBars)
            if (SceneObject* bars = live.topAndButtomButtons.Get()) bars->SetActive(true);
    });
}

/// Opens one of the games services' screens; they do nothing while the player is signed out.
std::function<void()> OnGamesServices(void (game::GP_Manager::*screen)()) {
    // The services object is looked up at each press instead of being kept, so the button works
    // with whichever one is active then, and does nothing when there is none.
    return [screen] {
        if (game::GP_Manager* services = engine::Runtime::Current().FindActiveComponent<game::GP_Manager>())
            (services->*screen)();
    };
}

/// A caption a size down, for a button whose word is long.
void ShrinkCaption(engine::Button& button) {
    // Relies on the child being named "Caption"; if the child or its label is not found, the
    // button keeps its normal size.
    if (SceneObject* caption = button.Object().FindChild("Caption"))
        if (auto* label = caption->FindComponent<engine::TextLabel>()) label->fontSize = 34.0f;
}

// Makes a full-size panel that starts hidden. The entrance does not go through here, which is what
// makes it the first panel on the screen.
SceneObject& Panel(SceneObject& root, const char* name) {
    SceneObject& panel = Stretched(root, name);
    panel.SetActive(false);
    return panel;
}

// Half the button's size is added to the margin because the offset is to the button's centre: 24 +
// 150 = 174 across and 24 + 48 = 72 up. OPTIONS in the bottom bar has the same spot, so a panel
// with BACK needs the bars to be hidden.
engine::Button& BackButton(SceneObject& panel, std::function<void()> back) {
    return MakeButton(panel, "Back", kBottomLeft, {kMargin + kButton.x * 0.5f, kMargin + kButton.y * 0.5f}, kButton,
                      "BACK", kSecondary, std::move(back));
}

// Builds one row of the stats plate, with `top` as the row's upper edge (negative is down). Across
// the 520-wide plate the caption takes 28 to 198, the bar 200 to 370 and the figure 376 to 504.
// The returned gauge holds both the fill and the figure, so the caller has one thing to store.
game::StatGauge& StatBar(SceneObject& parent, const char* caption, float top) {
    Caption(parent, std::string(caption) + " Caption", kTopLeft, {28.0f, top}, {170.0f, 40.0f}, caption, 28.0f,
            kCaption, TextAlign::Left);
    // The bar is 20 tall and starts 10 below the row's top, which centres it in the 40-tall
    // caption row.
    SceneObject& bar = Widget(parent, caption, kTopLeft, {200.0f, top - 10.0f}, {170.0f, 20.0f});
    Fill(bar, {1.0f, 1.0f, 1.0f, 0.12f}, engine::ImageShape::RoundedRectangle, 10.0f);
    auto& gauge = bar.AddComponent<game::StatGauge>();
    engine::Image& fill = Fill(Stretched(bar, "Fill"), kAccent, engine::ImageShape::RoundedRectangle, 10.0f);
    // The fill image covers the whole bar and is revealed from the side by fillAmount, so a value
    // changes no layout. It starts at 0, an empty bar, until the gauge sets it.
    fill.fillMethod = engine::FillMethod::Horizontal;
    fill.fillAmount = 0.0f;
    gauge.fill = &fill;
    gauge.figure = &Caption(parent, std::string(caption) + " Figure", kTopLeft, {376.0f, top}, {128.0f, 40.0f}, "",
                            28.0f, kText, TextAlign::Right);
    return gauge;
}

// --- Coin display and bars -------------------------------------------------------------------------------

void BuildCoins(SceneObject& root, MainMenuManager& garage) {
    // Hung below kBannerStrip, like the title on the left, to stay clear of the strip an ad banner
    // may take at the top.
    SceneObject& plate = Widget(root, "Coins", kTopRight, {-kMargin, -kBannerStrip}, {340.0f, 96.0f});
    Fill(plate, kPlate, engine::ImageShape::RoundedRectangle, 48.0f);
    Fill(Centered(plate, "Coin", kLeft, {52.0f, 0.0f}, {52.0f, 52.0f}), kGold, engine::ImageShape::Circle);
    // The "0" is a placeholder; the garage gets the label so that it can write the balance.
    garage.currencyText = &Caption(plate, "Currency", kRight, {-28.0f, 0.0f}, {230.0f, 70.0f}, "0", 56.0f, kGold,
                                   TextAlign::Right);
}

void BuildBars(SceneObject& root, MainMenuManager& garage) {
    SceneObject& bars = Stretched(root, "Top And Bottom Bar");
    Caption(bars, "Title", kTopLeft, {kMargin + 8.0f, -kBannerStrip}, {900.0f, 110.0f}, "COUNTERSTEER", 96.0f, kText,
            TextAlign::Left);
    Caption(bars, "Subtitle", kTopLeft, {kMargin + 12.0f, -kBannerStrip - 110.0f}, {900.0f, 44.0f}, "DRIFT ABOVE THE LIMIT",
            34.0f, kAccent, TextAlign::Left);
    const float y = kMargin + kButton.y * 0.5f;
    MakeButton(bars, "Options", kBottomLeft, {kMargin + kButton.x * 0.5f, y}, kButton, "OPTIONS", kSecondary,
               Open(garage, &MainMenuManager::optionsMenu));
    // One and a half button widths plus a gap of 16: the centre is at 24 + 450 + 16 = 490, so
    // CREDITS spans 340 to 640 while OPTIONS ends at 324.
    MakeButton(bars, "Credits", kBottomLeft, {kMargin + kButton.x * 1.5f + 16.0f, y}, kButton, "CREDITS", kSecondary,
               Open(garage, &MainMenuManager::creditsMenu));
    MakeButton(bars, "Quit", kBottomRight, {-kMargin - kButton.x * 0.5f, y}, kButton, "QUIT", kSecondary,
               OnGarage(garage, [](MainMenuManager& live) { live.Quit(); }));
    // Open with withBars and GoBack find the bars through this field; until it is set they just
    // skip them.
    garage.topAndButtomButtons = &bars;
}

// --- Entrance --------------------------------------------------------------------------------------------

void BuildEntrance(SceneObject& root, MainMenuManager& garage) {
    // Uses Stretched directly instead of Panel, so it stays active and is what the player sees
    // first.
    SceneObject& panel = Stretched(root, "Entrance");
    MakeButton(panel, "Play", kBottom, {0.0f, 300.0f}, {520.0f, 130.0f}, "PLAY", kAccent,
               Open(garage, &MainMenuManager::carSelectMenu));
    // ONLINE and COINS share the width of PLAY above them: 248 + a gap of 24 + 248 = 520, which
    // puts their centres at -136 and 136.
    engine::Button& online = MakeButton(panel, "Online", kBottom, {-136.0f, 170.0f}, {248.0f, 96.0f}, "ONLINE",
                                        kSecondary, OnGarage(garage, [](MainMenuManager& live) {
                                            // A short cut to the lobby past car and mode select.
                                            // It therefore has to choose the mode itself, the same
                                            // mode 1 that the mode panel's ONLINE sets, before it
                                            // opens the panel.
                                            live.SelectMode(1);
                                            live.OpenMenu(live.onlineMenu.Get());
                                        }));
    // Starts unpressable. The garage is given the button, so it can be enabled later without
    // searching the tree.
    online.interactable = false;
    garage.multiplayerButton = &online;
    MakeButton(panel, "Coin Shop", kBottom, {136.0f, 170.0f}, {248.0f, 96.0f}, "COINS", kSecondary,
               Open(garage, &MainMenuManager::shopMenu));
    // The games services' own screens, in the bottom bar's middle, between CREDITS and QUIT.
    const float y = kMargin + kButton.y * 0.5f;
    // These two belong to the entrance, not to the bars, so they disappear with it. On the
    // 1920-wide canvas they span 654 to 1266, between CREDITS, which ends at 640, and QUIT, which
    // begins at 1596; there is little room to widen them.
    ShrinkCaption(MakeButton(panel, "Leaderboard", kBottom, {-156.0f, y}, {300.0f, 96.0f}, "LEADERBOARD", kSecondary,
                             OnGamesServices(&game::GP_Manager::ShowLeaderBoardsUI)));
    ShrinkCaption(MakeButton(panel, "Achievements", kBottom, {156.0f, y}, {300.0f, 96.0f}, "ACHIEVEMENTS", kSecondary,
                             OnGamesServices(&game::GP_Manager::ShowAchievementsUI)));
    garage.entranceMenu = &panel;
}

// --- Car select and shop ---------------------------------------------------------------------------------

/// A paint tile: a swatch over its price tag; the tag's label is the tile's first, which the sellers look for.
engine::Button& PaintTile(SceneObject& paints, std::string name, int slot, Color swatch, engine::Image** swatchImage) {
    constexpr int kColumns = 4;
    // Slots fill rows of four from the left. Slot 9 gives column 1 and row 2, so x = -195 + 130 =
    // -65 and y = -80 - 300 = -380. With tiles of 124 x 136 that leaves gaps of 6 across and 14
    // down.
    const Vec2 at{-195.0f + 130.0f * static_cast<float>(slot % kColumns),
                  -80.0f - 150.0f * static_cast<float>(slot / kColumns)};
    engine::Button& button = MakeButton(paints, std::move(name), kTop, at, {124.0f, 136.0f}, "", kSecondary, {});
    // Forces the swatch opaque, whatever alpha the paint colour carries.
    swatch.a = 1.0f;
    engine::Image& shown = Fill(Centered(button.Object(), "Swatch", kTop, {0.0f, -42.0f}, {100.0f, 60.0f}), swatch);
    // Optional output: pass null when the caller has no need to recolour the swatch later, as the
    // priced paints do.
    if (swatchImage) *swatchImage = &shown;
    SceneObject& tag = Centered(button.Object(), "Price", kBottom, {0.0f, 26.0f}, {116.0f, 40.0f});
    Fill(tag, {0.0f, 0.0f, 0.0f, 0.45f});
    // Left empty here; the component that sells or refits the paint fills it in.
    Text(tag, "", 22.0f, kGold);
    return button;
}

void BuildPaints(SceneObject& shop, game::ModHandler& handler) {
    SceneObject& paints = Widget(shop, "Paints", kTop, {0.0f, -130.0f}, {520.0f, 480.0f});
    // First the car's own paint, which any car can go back to for nothing.
    engine::Image* ownSwatch = nullptr;
    // kText is just a starting colour. The swatch image is handed to FactoryPaint below, which can
    // then show the colour of the car on display.
    engine::Button& factory = PaintTile(paints, "Factory Paint", 0, kText, &ownSwatch);
    auto& own = factory.Object().AddComponent<game::FactoryPaint>();
    own.swatch = ownSwatch;
    // PaintTile has just made the "Price" child and its label, so neither lookup is checked.
    // Renaming that child there would break this line.
    own.priceLabel = factory.Object().FindChild("Price")->FindComponent<engine::TextLabel>();
    // Named on its swatch, as its tag says FITTED while the car wears it.
    Caption(ownSwatch->Object(), "Name", kCenter, {0.0f, 0.0f}, {100.0f, 30.0f}, "OWN", 22.0f,
            {0.05f, 0.06f, 0.09f, 0.85f});
    factory.onClick.Add([handle = Handle<game::FactoryPaint>(&own)] {
        if (game::FactoryPaint* live = handle.Get()) live->OnClick();
    });
    // Indexed by the value of pickedColor, so the order here must follow that enum, and the loop's
    // 9 must match both.
    const int prices[9] = {0, 30000, 30000, 30000, 50000, 50000, 80000, 80000, 100000};
    for (int i = 0; i < 9; ++i) {
        const auto paint = static_cast<game::pickedColor>(i);
        engine::Button& button =
            PaintTile(paints, "Paint " + std::to_string(i + 1), i + 1, game::PaintColor(paint), nullptr);
        auto& seller = button.Object().AddComponent<game::ModificationColor>();
        seller._pickedColor = paint;
        seller.colorPrice = prices[i];
        Handle<game::ModificationColor> handle(&seller);
        button.onClick.Add([handle] {
            if (game::ModificationColor* live = handle.Get()) live->OnClick();
        });
    }
    // Hidden until the PAINT tab is pressed; the tab finds this panel through handler.colorClass.
    paints.SetActive(false);
    handler.colorClass = &paints;
}

void BuildWheels(SceneObject& shop, game::ModHandler& handler) {
    // Seven rows of four: the panel reaches down to the shop's bottom edge, so the last row stays inside it.
    SceneObject& wheels = Widget(shop, "Wheels", kTop, {0.0f, -130.0f}, {520.0f, 540.0f});
    const auto catalogue = game::SelectableWheels::Instance();
    // Without a catalogue the count is 0 and the WHEELS tab opens an empty panel instead of
    // failing.
    const std::size_t count = catalogue ? catalogue->wheels.size() : 0;
    constexpr int kColumns = 4;
    for (std::size_t i = 0; i < count; ++i) {
        const int column = static_cast<int>(i) % kColumns;
        const int row = static_cast<int>(i) / kColumns;
        // Rows are 76 apart with tiles 72 tall. The seventh row is centred at -38 - 6 * 76 = -494
        // and ends at -530, inside the 540-tall panel. An eighth, from the 29th wheel on, would
        // run past the bottom edge.
        const Vec2 at{-195.0f + 130.0f * static_cast<float>(column), -38.0f - 76.0f * static_cast<float>(row)};
        std::string name = catalogue->wheels[i].WheelName();
        engine::Button& button =
            MakeButton(wheels, "Wheel " + std::to_string(i), kTop, at, {124.0f, 72.0f}, "", kSecondary, {});
        // The price tag comes first: the seller takes the first label it finds as its price.
        SceneObject& tag = Centered(button.Object(), "Price", kBottom, {0.0f, 18.0f}, {110.0f, 28.0f});
        Fill(tag, {0.0f, 0.0f, 0.0f, 0.45f}, engine::ImageShape::RoundedRectangle, 10.0f);
        Text(tag, "", 20.0f, kGold);
        Caption(button.Object(), "Name", kTop, {0.0f, -4.0f}, {120.0f, 30.0f}, name, 20.0f, kText);
        auto& seller = button.Object().AddComponent<game::ModificationWheel>();
        // The seller refers to the wheel by its position in the catalogue, so the name, the car
        // type and the index must come from the same entry i.
        seller.wheelIndex = static_cast<std::int32_t>(i);
        seller.type = catalogue->wheels[i].carType;
        Handle<game::ModificationWheel> handle(&seller);
        button.onClick.Add([handle] {
            if (game::ModificationWheel* live = handle.Get()) live->OnClick();
        });
    }
    // Hidden until the WHEELS tab is pressed, which reads it through handler.wheelClass.
    wheels.SetActive(false);
    handler.wheelClass = &wheels;
}

void BuildShop(SceneObject& panel, MainMenuManager& garage) {
    SceneObject& shop = Widget(panel, "Paint And Wheel Shop", kRight, {-kMargin, 10.0f}, {560.0f, 680.0f});
    Fill(shop, kPlate);
    // ModHandler sits on the shop's root, while the tabs and sub-panels are its children, so
    // hiding a sub-panel does not switch off the handler.
    auto& handler = shop.AddComponent<game::ModHandler>();
    Handle<game::ModHandler> owner(&handler);
    // No tuning tab until there are tuning parts to sell: the shop's third class stays empty.
    const char* names[2] = {"PAINT", "WHEELS"};
    // The three arrays run in parallel: entry i gives a tab's caption, the field its button is
    // stored in and the sub-panel it opens. A new tab needs an entry in each and a higher loop
    // limit.
    Handle<engine::Button>* tabs[2] = {&handler.bodyPaintButton, &handler.rimButton};
    // Pointers to the fields, because colorClass and wheelClass are still empty at this point;
    // BuildPaints and BuildWheels fill them further down and the tab reads them when pressed.
    Handle<SceneObject> game::ModHandler::* classes[2] = {&game::ModHandler::colorClass, &game::ModHandler::wheelClass};
    for (int i = 0; i < 2; ++i) {
        engine::Button& tab = MakeButton(shop, names[i], kTop, {-88.0f + 176.0f * static_cast<float>(i), -62.0f},
                                         {168.0f, 92.0f}, names[i], kSecondary, {});
        // The tab needs a handle to itself, since CheckButtonColors wants to know which button was
        // pressed.
        Handle<engine::Button> self(&tab);
        auto subPanel = classes[i];
        tab.onClick.Add([owner, self, subPanel] {
            game::ModHandler* live = owner.Get();
            engine::Button* pressed = self.Get();
            if (!live || !pressed) return;
            live->ChooseClass((live->*subPanel).Get());
            live->CheckButtonColors(*pressed);
        });
        *tabs[i] = &tab;
    }
    // Takes the same place as the paint and wheel panels. The handler gets it as emptyHint so that
    // it can give way to them.
    SceneObject& hint = Widget(shop, "Hint", kTop, {0.0f, -130.0f}, {520.0f, 480.0f});
    Text(hint, "PAINT or WHEELS:\nbuy once, fit to every car you own.", 32.0f, kCaption);
    handler.emptyHint = &hint;
    BuildPaints(shop, handler);
    BuildWheels(shop, handler);
    garage.modCarPanel = &shop;
}

void BuildCarSelect(SceneObject& root, MainMenuManager& garage) {
    // The garage's fields are filled along the way, and the shop is built as a child of this panel
    // so that both show and hide together.
    SceneObject& panel = Panel(root, "Car Select");
    SceneObject& stats = Widget(panel, "Stats", kLeft, {kMargin, 40.0f}, {520.0f, 330.0f});
    Fill(stats, kPlate);
    auto& name = Caption(stats, "Car Name", kTopLeft, {28.0f, -20.0f}, {470.0f, 76.0f}, "", 64.0f, kText, TextAlign::Left);
    garage.speed = &StatBar(stats, "SPEED", -130.0f);
    garage.handling = &StatBar(stats, "HANDLING", -190.0f);
    garage.brake = &StatBar(stats, "BRAKES", -250.0f);
    garage.carNameText = &name;

    const float row = 100.0f;
    MakeButton(panel, "Previous", kBottom, {-300.0f, row}, {120.0f, 120.0f}, "<", kSecondary,
               OnGarage(garage, [](MainMenuManager& live) { live.SelectPrevious(); }));
    // BUY and SELECT have the same position and size, so they would cover each other if both were
    // active. Their objects go to the garage, which can then show the one that suits the car on
    // display.
    engine::Button& buy = MakeButton(panel, "Buy", kBottom, {0.0f, row}, {440.0f, 120.0f}, "BUY", kGold,
                                     OnGarage(garage, [](MainMenuManager& live) { live.BuyCar(); }));
    // Dark text, as the usual light caption would be hard to read on gold. MakeButton is relied on
    // to name its label's object "Caption".
    buy.Object().FindChild("Caption")->FindComponent<engine::TextLabel>()->color = {0.1f, 0.08f, 0.02f, 1.0f};
    engine::Button& select = MakeButton(panel, "Select", kBottom, {0.0f, row}, {440.0f, 120.0f}, "SELECT", kAccent,
                                        OnGarage(garage, [](MainMenuManager& live) {
                                            // The car is settled first, then the next panel opens;
                                            // swapping the two would show the mode panel before
                                            // the choice is made.
                                            live.SelectCar();
                                            live.OpenMenu(live.modeSelectMenu.Get());
                                        }));
    MakeButton(panel, "Next", kBottom, {300.0f, row}, {120.0f, 120.0f}, ">", kSecondary,
               OnGarage(garage, [](MainMenuManager& live) { live.SelectNext(); }));
    garage.buyCarButton = &buy.Object();
    garage.selectCarButton = &select.Object();
    BackButton(panel, Open(garage, &MainMenuManager::entranceMenu, /*withBars=*/true));
    BuildShop(panel, garage);
    garage.carSelectMenu = &panel;
}

// --- Mode and track select -------------------------------------------------------------------------------

void BuildModeSelect(SceneObject& root, MainMenuManager& garage) {
    // The mode is chosen before the next panel opens: 0 leads to the track cards, 1 to the online
    // lobby.
    SceneObject& panel = Panel(root, "Mode Select");
    Caption(panel, "Title", kTop, {0.0f, -150.0f}, {900.0f, 90.0f}, "CHOOSE A MODE", 72.0f, kText);
    MakeButton(panel, "Offline", kCenter, {-280.0f, 0.0f}, {500.0f, 260.0f}, "OFFLINE", kAccent,
               OnGarage(garage, [](MainMenuManager& live) {
                   live.SelectMode(0);
                   live.OpenMenu(live.sceneSelectMenu.Get());
               }));
    engine::Button& online = MakeButton(panel, "Online", kCenter, {280.0f, 0.0f}, {500.0f, 260.0f}, "ONLINE", kSecondary,
                                        OnGarage(garage, [](MainMenuManager& live) {
                                            live.SelectMode(1);
                                            live.OpenMenu(live.onlineMenu.Get());
                                        }));
    // Not stored in the garage like the entrance's ONLINE button. Its own OnlineOnlyButton
    // component looks after it and holds the note to show while there is no server.
    online.interactable = false;
    engine::TextLabel& note =
        Caption(online.Object(), "Note", kBottom, {0.0f, 40.0f}, {460.0f, 40.0f}, "NEEDS A ROOM SERVER", 26.0f, kCaption);
    online.Object().AddComponent<game::OnlineOnlyButton>().offlineNote = &note.Object();
    BackButton(panel, Open(garage, &MainMenuManager::carSelectMenu));
    garage.modeSelectMenu = &panel;
}

std::string Plain(float value) { return game::NumberText::Plain(value); }

/// The lap drawn as dots, scaled into the card's preview area.
void BuildPreview(SceneObject& parent, const TrackData& data, float cardWidth) {
    // Leaves 40 on either side of the card: a card 640 wide gets a preview 560 wide.
    const float areaWidth = cardWidth - 80.0f;
    SceneObject& area = Centered(parent, "Preview", kTop, {0.0f, -250.0f}, {areaWidth, 300.0f});
    Fill(area, {0.0f, 0.0f, 0.0f, 0.35f});
    const TrackGeometry geometry(data);
    // The box starts inside out, so the first sample replaces both corners. World x and z are used
    // because the lap is drawn from above; height plays no part.
    Vec2 low{1e9f}, high{-1e9f};
    for (const TrackSample& sample : geometry.Samples()) {
        low = glm::min(low, Vec2(sample.position.x, sample.position.z));
        high = glm::max(high, Vec2(sample.position.x, sample.position.z));
    }
    // At least 1 in both directions, so a track without extent along one axis does not divide by
    // zero in the scale.
    const Vec2 span = glm::max(high - low, Vec2(1.0f));
    // One scale for both axes keeps the track's shape; the tighter side decides. A lap of 400 x
    // 300 on a 640-wide card gives min(500 / 400, 250 / 300) = 0.83, so it is drawn about 333 x
    // 250. The area's remaining space keeps the dots off its edges.
    const float scale = std::min((areaWidth - 60.0f) / span.x, 250.0f / span.y);
    constexpr int kDots = 90;
    for (int i = 0; i < kDots; ++i) {
        // Dots lie at i / 90 of the lap, from 0 to 89 / 90; the lap's end is left out because it
        // would fall on the first dot again.
        const TrackSample sample = geometry.AtLap(static_cast<float>(i) / kDots);
        // Measured from the middle of the box, which centres the drawing in the area wherever the
        // track lies in the world.
        const Vec2 p = (Vec2(sample.position.x, sample.position.z) - (low + high) * 0.5f) * scale;
        // The x is negated, so on the card the world's +x points left and its +z up. The first dot
        // has its own colour to mark where the lap begins.
        Fill(Centered(area, "Dot", kCenter, {-p.x, p.y}, {12.0f, 12.0f}), i == 0 ? kGood : kAccent,
             engine::ImageShape::Circle);
    }
}

void BuildTrackSelect(SceneObject& root, MainMenuManager& garage, const std::vector<MenuTrackEntry>& tracks) {
    SceneObject& panel = Panel(root, "Track Select");
    // Below the strip the ad banner may take at the top.
    Caption(panel, "Title", kTop, {0.0f, -92.0f}, {900.0f, 90.0f}, "CHOOSE A TRACK", 64.0f, kText);
    // Every card on the screen at once: as wide as the reference canvas allows, 640 at most.
    const float gap = 40.0f;
    // Counts at least one card, so the width below never divides by zero when the list is empty.
    const float count = static_cast<float>(std::max<std::size_t>(tracks.size(), 1));
    // The space between the margins, less the gaps, shared out evenly. Three tracks give (1920 -
    // 48 - 80) / 3 = 597; two would give 916 and are held to 640.
    const float width = std::min(640.0f, (kReferenceWidth - 2.0f * kMargin - gap * (count - 1.0f)) / count);
    const float textWidth = width - 40.0f;
    // Centres the row on the screen: with three cards of 597 and a gap of 40 the first is at -637,
    // the second at 0 and the third at 637.
    const float first = -0.5f * (width + gap) * static_cast<float>(tracks.size() - 1);
    std::vector<Handle<engine::Image>> plates;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const MenuTrackEntry& track = tracks[i];
        engine::Button& card = MakeButton(panel, "Track " + std::to_string(track.buildIndex), kCenter,
                                          {first + (width + gap) * static_cast<float>(i), 30.0f}, {width, 640.0f}, "",
                                          kCard, {});
        plates.emplace_back(card.Object().FindComponent<engine::Image>());
        // -1, not the key's own fallback: on a fresh save no card is marked, although the first track would open.
        if (keys::Get(keys::SelectedLevelIndex, -1) == track.buildIndex) plates.back()->color = kChosenCard;
        // A track whose data could not be read still gets its card, under its resource name; the
        // preview, targets and length are left out below.
        const std::string name = track.data ? track.data->displayName : track.asset;
        Caption(card.Object(), "Name", kTop, {0.0f, -24.0f}, {textWidth, 64.0f}, name, 54.0f, kText);
        if (track.data) {
            BuildPreview(card.Object(), *track.data, width);
            Caption(card.Object(), "Targets", kBottom, {0.0f, 120.0f}, {textWidth, 44.0f},
                    "TARGETS  " + Plain(track.data->targetScore1) + "  /  " + Plain(track.data->targetScore2) + "  /  " +
                        Plain(track.data->targetScore3),
                    30.0f, kCaption);
            Caption(card.Object(), "Length", kBottom, {0.0f, 76.0f}, {textWidth, 40.0f},
                    "RACE  " + Plain(track.data->targetTime) + " s   ·   DRIFT ABOVE  " + Plain(track.data->speedLimit) +
                        " km/h",
                    26.0f, kCaption);
        }
        // Read once while the menu is built, and kept per build index, so moving a track within
        // the list does not mix up its record.
        const std::int32_t best = keys::Get(keys::TrackBest(track.buildIndex));
        Caption(card.Object(), "Best", kBottom, {0.0f, 22.0f}, {textWidth, 48.0f}, "BEST  " + std::to_string(best),
                36.0f, kGold);
        const int buildIndex = track.buildIndex;
        card.onClick.Add([owner = Handle<MainMenuManager>(&garage), buildIndex, plates, i]() {
            MainMenuManager* live = owner.Get();
            if (!live) return;
            live->SelectScene(buildIndex);
            for (std::size_t p = 0; p < plates.size(); ++p)
                if (engine::Image* plate = plates[p].Get()) plate->color = p == i ? kChosenCard : kCard;
        });
    }
    // Takes no track itself: OpenScene goes by the choice made earlier through SelectScene when a
    // card was pressed.
    MakeButton(panel, "Race", kBottomRight, {-kMargin - 200.0f, kMargin + 60.0f}, {400.0f, 120.0f}, "RACE", kAccent,
               OnGarage(garage, [](MainMenuManager& live) { live.OpenScene(); }));
    SceneObject& skip = Widget(panel, "Skip Intro", kBottom, {-60.0f, kMargin + 20.0f}, {380.0f, 80.0f});
    auto& toggle = skip.AddComponent<engine::Toggle>();
    Caption(skip, "Caption", kLeft, {96.0f, 0.0f}, {280.0f, 60.0f}, "SKIP INTRO", 32.0f, kText, TextAlign::Left);
    skip.AddComponent<game::UISkipIntro>();
    Handle<engine::Toggle> toggleHandle(&toggle);
    // The new value is ignored, because SkipIntro is given the toggle itself and can read its
    // state there. Both the garage and the toggle are held by handle and checked.
    toggle.onValueChanged.Add([owner = Handle<MainMenuManager>(&garage), toggleHandle](bool) {
        MainMenuManager* live = owner.Get();
        engine::Toggle* self = toggleHandle.Get();
        if (live && self) live->SkipIntro(*self);
    });
    BackButton(panel, Open(garage, &MainMenuManager::modeSelectMenu));
    garage.sceneSelectMenu = &panel;
}

// --- The small panels ------------------------------------------------------------------------------------

SceneObject& Card(SceneObject& panel, const char* title, Vec2 size) {
    SceneObject& card = Centered(panel, "Card", kCenter, {0.0f, 0.0f}, size);
    Fill(card, kCard, engine::ImageShape::RoundedRectangle, 28.0f);
    Caption(card, "Title", kTop, {0.0f, -36.0f}, {size.x - 60.0f, 80.0f}, title, 64.0f, kText);
    return card;
}

void BuildSmallPanels(SceneObject& root, MainMenuManager& garage) {
    // Captures the garage by reference, which is fine because this lambda is used only within this
    // function. What it returns is Open's callback, which holds a handle and may live on in the
    // buttons.
    const auto toEntrance = [&garage] { return Open(garage, &MainMenuManager::entranceMenu, /*withBars=*/true); };

    // The game's options panel, as the race's pause panel shows it too; the intro toggle is on the track panel.
    // Its BACK hides it and returns to the entrance; it is shown again with the menu's panel next time.
    SceneObject& options = Panel(root, "Options");
    // The BACK callback has to be passed to Build before the panel it refers to exists. The shared
    // handle closes that loop: it is empty during the build and filled right after it.
    auto shownAgain = std::make_shared<Handle<SceneObject>>();
    game::OptionsManager& settings =
        OptionsPanelBuilder::Build(options, [back = toEntrance(), shownAgain] {
            back();
            if (SceneObject* panel = shownAgain->Get()) panel->SetActive(true);
        }, OptionsPanelSettings{.withQuitButton = true});
    *shownAgain = Handle<SceneObject>(&settings.Object());
    // The inner panel is kept active, so that from here on the hidden outer one alone decides
    // whether the options are seen.
    settings.Object().SetActive(true);
    garage.optionsMenu = &options;

    SceneObject& shop = Panel(root, "Coin Shop");
    SceneObject& shopCard = Card(shop, "COINS", {760.0f, 420.0f});
    Caption(shopCard, "Text", kCenter, {0.0f, 20.0f}, {680.0f, 90.0f}, "Every race pays coins for your drifts.", 32.0f,
            kCaption);
    MakeButton(shopCard, "Rewarded Ad", kBottom, {0.0f, 80.0f}, {520.0f, 100.0f}, "WATCH AD  +1000 COINS", kGold,
               OnGarage(garage, [](MainMenuManager& live) { live.ShowRewardedInterstitial(); }));
    BackButton(shop, toEntrance());
    garage.shopMenu = &shop;

    SceneObject& credits = Panel(root, "Credits");
    SceneObject& creditsCard = Card(credits, "CREDITS", {1020.0f, 560.0f});
    Caption(creditsCard, "Text", kCenter, {0.0f, 10.0f}, {820.0f, 260.0f},
            "Countersteer\nPhysics: Bullet   Sound: OpenAL Soft\nSave: SQLite   Windows and input: SDL2\nFont: DejaVu Sans",
            32.0f, kCaption);
    engine::Button& site =
        MakeButton(creditsCard, "Website", kBottom, {-320.0f, 70.0f}, {300.0f, 96.0f}, "OUR WEBSITE", kSecondary, {});
    // No press callback is given to the button, as the component placed on it opens this URL
    // itself.
    site.Object().AddComponent<game::OpenURLOnClick>().URL = game::PortalAddresses::Home();
    // The fixed links, on an object that takes no pointer: its own URL is never opened.
    Handle<game::OpenURLOnClick> links(&creditsCard.CreateChild("Links").AddComponent<game::OpenURLOnClick>());
    MakeButton(creditsCard, "App Store", kBottom, {0.0f, 70.0f}, {300.0f, 96.0f}, "APP STORE", kSecondary, [links] {
        if (game::OpenURLOnClick* live = links.Get()) live->OpenURL2();
    });
    MakeButton(creditsCard, "For Websites", kBottom, {320.0f, 70.0f}, {300.0f, 96.0f}, "FOR WEBSITES", kSecondary,
               [links] {
                   if (game::OpenURLOnClick* live = links.Get()) live->OpenURL3();
               });
    BackButton(credits, toEntrance());
    garage.creditsMenu = &credits;

    // BACK steps out of the lobby's room or sub-panel first; from the lobby's first panel, to the entrance.
    SceneObject& online = Panel(root, "Online");
    // Back reports whether the lobby had a step of its own to undo. If it did, the menu stays on
    // this panel; if not, or if the lobby is gone, the entrance opens.
    Handle<game::LobbyMainPanel> lobby(&OnlineLobbyBuilder::Build(online));
    BackButton(online, [lobby, back = toEntrance()] {
        game::LobbyMainPanel* live = lobby.Get();
        if (!live || !live->Back()) back();
    });
    garage.onlineMenu = &online;

    SceneObject& loading = Panel(root, "Loading");
    // Being a raycast target, the dark sheet catches the pointer, so the buttons beneath it cannot
    // be pressed while a scene loads.
    Fill(loading, {0.0f, 0.0f, 0.0f, 0.75f}, engine::ImageShape::Rectangle).raycastTarget = true;
    Caption(loading, "Text", kCenter, {0.0f, 0.0f}, {800.0f, 100.0f}, "LOADING...", 72.0f, kText);
    garage.loadingMenu = &loading;
}

/// Escape or B: back one panel, as the panel's BACK button would.
void GoBack(MainMenuManager& live) {
    // A panel that was never set or has been destroyed counts as closed.
    const auto open = [](const Handle<SceneObject>& panel) { return panel && panel->ActiveSelf(); };
    SceneObject* target = nullptr;
    bool bars = false;
    // One step per press, decided by the first open panel in this chain. The targets repeat those
    // of the BACK buttons, so a change to a panel's BACK has to be made here as well.
    if (open(live.sceneSelectMenu)) {
        target = live.modeSelectMenu.Get();
    } else if (open(live.modeSelectMenu)) {
        target = live.carSelectMenu.Get();
    } else if (open(live.onlineMenu) && game::LobbyMainPanel::Instance() && game::LobbyMainPanel::Instance()->Back()) {
        return;  // a step within the lobby
    } else if (open(live.carSelectMenu) || open(live.optionsMenu) || open(live.shopMenu) || open(live.creditsMenu) ||
               open(live.onlineMenu)) {
        target = live.entranceMenu.Get();
        bars = true;
    } else {
        return;  // the entrance and the loading screen go nowhere
    }
    live.OpenMenu(target);
    // The bars return only with the entrance, since the targets within the car, mode and track
    // path have a BACK button in their corner.
    if (SceneObject* bar = live.topAndButtomButtons.Get(); bar && bars) bar->SetActive(true);
}

}  // namespace

// The order of the calls is also the drawing order, later ones on top. The coins follow the panels
// so that the balance stays visible over them.
void MenuScreenBuilder::Build(engine::Scene& scene, MainMenuManager& garage, const std::vector<MenuTrackEntry>& tracks) {
    SceneObject& root = scene.CreateObject("Menu Screen");
    root.AddComponent<engine::Canvas>().referenceResolution = {kReferenceWidth, kReferenceHeight};
    // The entrance first: the keyboard's focus starts on PLAY.
    BuildEntrance(root, garage);
    BuildBars(root, garage);
    BuildCarSelect(root, garage);
    BuildModeSelect(root, garage);
    BuildTrackSelect(root, garage, tracks);
    BuildSmallPanels(root, garage);
    BuildCoins(root, garage);
    garage.confirm = &ConfirmPromptBlock(root);  // last: over every panel
    // GoBack is wrapped like any button action, so a key press after the garage is gone does
    // nothing.
    root.AddComponent<game::MenuNavigator>().onBack.Add(OnGarage(garage, GoBack));
}

void MenuScreenBuilder::BuildPopup(engine::Scene& scene) {
    SceneObject& canvasObject = scene.CreateObject("Popup Canvas");
    // The menu's own canvas sets no sortOrder; this one's 10 puts messages above it, the confirm
    // prompt included.
    canvasObject.AddComponent<engine::Canvas>().sortOrder = 10;
    // Placed on the canvas object, which stays active, and not on a message panel, since those are
    // hidden most of the time.
    auto& popup = canvasObject.AddComponent<game::InfoDisplayer>();
    // Builds one message panel and writes its object and its label straight into the displayer's
    // two fields, which are passed by reference.
    const auto panel = [&](const char* name, Handle<SceneObject>& slot, Handle<engine::TextLabel>& text, Color color) {
        // The messages share one place, 62% of the way up the screen, so two shown at once would
        // overlap.
        SceneObject& object = Centered(canvasObject, name, {0.5f, 0.62f}, {0.0f, 0.0f}, {900.0f, 130.0f});
        Fill(object, color, engine::ImageShape::RoundedRectangle, 24.0f);
        text = &Text(Stretched(object, "Text"), "", 38.0f, kText);
        // Starts hidden with an empty label; the displayer has both handles and can fill in the
        // text before it shows the panel.
        object.SetActive(false);
        slot = &object;
    };
    panel("Not Enough Money", popup.notEnoughMoney, popup.notEnoughMoneyDescText, {0.55f, 0.08f, 0.06f, 0.95f});
    panel("Reward", popup.reward, popup.rewardDescText, {0.08f, 0.35f, 0.12f, 0.95f});
    panel("Info", popup.info, popup.infoDescText, kCard);
}

}  // namespace content
