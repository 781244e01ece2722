/*
 * Assembles the race screen's widget tree under one root object and stores handles to its live
 * parts in the overlay on that root and in the stats, speed and callout components. Each block
 * function adds its widgets to a parent panel and fills the slots that belong to them; nothing
 * here updates a value during a race. Clicks run the other way: the callbacks look up their target
 * when pressed, so the screen can be built before the race controller exists. Order matters in
 * places: the race panel must exist before the touch controls, the results entries are chained
 * each to the slide before, and a sibling added later lies over the earlier ones.
 */
#include "content/hud/RaceScreenBuilder.h"

#include <functional>
#include <memory>
#include <string>

#include "content/options/OptionsPanelBuilder.h"
#include "content/options/TouchControlsBuilder.h"
#include "content/ui/WidgetBlocks.h"
#include "engine/audio/AudioClips.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "game/hud/AnimateTextOnChange.h"
#include "game/hud/ButtonSlideAnimation.h"
#include "game/hud/ComboCallouts.h"
#include "game/hud/ConfirmPrompt.h"
#include "game/hud/CountAnimation.h"
#include "game/hud/LabelPulse.h"
#include "game/hud/PressHandler.h"
#include "game/hud/ShowInfoOnMouseEnter.h"
#include "game/hud/SpeedLimitDisplayer.h"
#include "game/hud/StatsDisplayer.h"
#include "game/hud/UICanvasManager.h"
#include "game/hud/UIKeyEnter.h"
#include "game/menu/MenuNavigator.h"
#include "game/shared/CreateAudioSource.h"
#include "game/options/OptionsManager.h"
#include "game/race/CarRecovery.h"
#include "game/race/GameplayManager.h"
#include "game/services/GMA_Manager.h"
#include "game/services/GP_Manager.h"

namespace content {
namespace {

using engine::Color;
using engine::ImageShape;
using engine::SceneObject;
using engine::TextAlign;
using engine::Vec2;
using namespace content::ui;

// The race screen's own colours; the shared ones come with the building blocks.
constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.55f};
constexpr Color kDrift = kAccent;  // the combo's orange
constexpr Color kEmptyStar{0.26f, 0.28f, 0.34f, 1.0f};
constexpr Color kTargetStar{0.86f, 0.88f, 0.94f, 0.9f};  // turns green once the target is reached
constexpr Color kReached = kGood;
constexpr Color kZone{0.86f, 0.26f, 0.06f, 0.92f};
constexpr Color kRecording{0.92f, 0.12f, 0.12f, 1.0f};
constexpr Color kLost{1.0f, 0.32f, 0.22f, 1.0f};

constexpr float kMargin = 24.0f;  // (canvas units) from the screen's edges

// --- Building blocks ------------------------------------------------------------------------------------

/// A value that pops and turns `highlight` whenever it changes, then eases back unless `permanent`.
void Lively(engine::TextLabel& label, Color highlight, bool shake, bool permanent = false) {
    label.Object().AddComponent<game::LabelPulse>();
    auto& animation = label.Object().AddComponent<game::AnimateTextOnChange>();
    animation.changeColorOnChange = true;
    animation.color = highlight;
    animation.shake = shake;
    animation.permanent = permanent;
}

// Turns a controller method into a click callback. The instance is looked up at each click and not
// captured, so a button that is built before the controller, or outlives it, does nothing instead
// of calling through a stale pointer.
std::function<void()> OnRace(void (game::GameplayManager::*action)()) {
    return [action] {
        if (game::GameplayManager* race = game::GameplayManager::Instance()) (race->*action)();
    };
}

/// The shared button, and optionally a named input button that clicks it.
engine::Button& MakeButton(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size,
                           std::string caption, Color color, std::function<void()> onClick, const char* inputName = nullptr) {
    // The ui:: prefix is needed: an unqualified call would find this function again, whose last
    // parameter has a default, and recurse without end.
    engine::Button& button =
        ui::MakeButton(parent, std::move(name), anchor, position, size, std::move(caption), color, std::move(onClick));
    // The key component sits on the button's own object. Without a name none is added; of the
    // buttons made here only the pause panel's Quit passes one.
    if (inputName) button.Object().AddComponent<game::UIKeyEnter>().inputName = inputName;
    return button;
}

// Adds one link of the results chain. `after` is the slide whose end starts this one, and null
// marks the head of the chain. The new slide is returned so that the caller can hand it on as the
// next `after`.
game::ButtonSlideAnimation& Slide(SceneObject& object, game::SlideFrom from, game::ButtonSlideAnimation* after) {
    auto& slide = object.AddComponent<game::ButtonSlideAnimation>();
    slide.slideFrom = from;
    slide.playWhenThisEnds = after;
    return slide;
}

// --- Race panel -----------------------------------------------------------------------------------------

void BuildPoints(SceneObject& panel, game::UICanvasManager& overlay) {
    // Offsets count upwards, so a plate hung from the top edge has a negative y: first the margin,
    // then kBannerStrip, which the other top centre blocks leave free as well.
    SceneObject& plate = Widget(panel, "Points", kTop, {0.0f, -kMargin - kBannerStrip}, {600.0f, 176.0f});
    Fill(plate, kPlate);
    Caption(plate, "Caption", kTop, {0.0f, -12.0f}, {560.0f, 30.0f}, "POINTS", 26.0f, kCaption);
    engine::TextLabel& total = Caption(plate, "Total Points", kTop, {0.0f, -40.0f}, {580.0f, 88.0f}, "0", 88.0f, kText);
    Lively(total, kGold, /*shake=*/false);
    overlay.totalPoints = &total;
    // The caption is right aligned and the value left aligned, so the two meet at a fixed gap and
    // a longer number grows to the right without moving the caption.
    Caption(plate, "Combo Caption", kBottom, {-150.0f, 12.0f}, {180.0f, 40.0f}, "COMBO", 26.0f, kCaption, TextAlign::Right);
    overlay.currentPoints =
        &Caption(plate, "Combo Points", kBottom, {60.0f, 10.0f}, {220.0f, 44.0f}, "0", 42.0f, kDrift, TextAlign::Left);
}

// Builds three siblings: the ring, the strip below it and the callouts beside it. The first two
// start hidden. The callouts object stays active and its labels start out empty.
void BuildComboGauge(SceneObject& panel, game::UICanvasManager& overlay) {
    // A ring that fills clockwise with the drift timer; it is shown only while a drift is under way.
    SceneObject& gauge = Centered(panel, "Combo Gauge", kTop, {0.0f, -300.0f - kBannerStrip}, {160.0f, 160.0f});
    engine::Image& ring = Fill(gauge, kDrift, ImageShape::Circle);
    ring.fillMethod = engine::FillMethod::Radial360;
    ring.fillAmount = 0.0f;
    overlay.comboPointsRadial = &ring;
    // The ring is a full circle with a smaller disc over its middle: (160 - 124) / 2 leaves a band
    // 18 units wide. The two labels are added after the disc, so they lie on top of it.
    Fill(Centered(gauge, "Hole", kCenter, {0.0f, 0.0f}, {124.0f, 124.0f}), {0.05f, 0.06f, 0.09f, 0.9f}, ImageShape::Circle);
    overlay.comboPointsCombo = &Caption(gauge, "Multiplier", kCenter, {0.0f, 12.0f}, {150.0f, 64.0f}, "", 56.0f, kText);
    overlay.driftAngle = &Caption(gauge, "Angle", kCenter, {0.0f, -34.0f}, {120.0f, 34.0f}, "", 30.0f, kCaption);
    // Both labels and the hole are children of the ring, so this one call hides the whole gauge.
    gauge.SetActive(false);

    // Where the multiplier climbs to next, while the drift scores.
    SceneObject& captions = Centered(panel, "Combo Captions", kTop, {0.0f, -412.0f - kBannerStrip}, {480.0f, 58.0f});
    // The corner radius is half the strip's height of 58, which rounds its ends fully. The callout
    // plates do the same with 32 for a height of 64.
    Fill(captions, kPlate, ImageShape::RoundedRectangle, 29.0f);
    overlay.nextMultiplier = &Text(Stretched(captions, "Drift"), "NEXT X2 AT 1000", 36.0f, kDrift);
    captions.SetActive(false);
    overlay.comboPointsTexts = &captions;

    // What became of a combo: banked into the points, or lost in a crash.
    SceneObject& callouts = Stretched(panel, "Combo Callouts");
    auto& say = callouts.AddComponent<game::ComboCallouts>();
    // Either side of the gauge, on plates, clear of the car below.
    say.banked =
        &Caption(callouts, "Banked", kTop, {330.0f, -276.0f - kBannerStrip}, {300.0f, 64.0f}, "", 48.0f, kGold);
    // The plate goes on the label's own object rather than on a parent, so text and plate are
    // shown and hidden together.
    Fill(say.banked->Object(), kPlate, ImageShape::RoundedRectangle, 32.0f);
    say.lost = &Caption(callouts, "Lost", kTop, {-380.0f, -276.0f - kBannerStrip}, {440.0f, 64.0f}, "", 40.0f, kLost);
    Fill(say.lost->Object(), kPlate, ImageShape::RoundedRectangle, 32.0f);
}

void BuildRecoveryOffer(SceneObject& panel, game::UICanvasManager& overlay) {
    // Offered to a car that stands still under throttle; the key and the pad button work at any time.
    SceneObject& offer = Widget(panel, "Recovery Offer", kBottom, {0.0f, 250.0f}, {980.0f, 110.0f});
    Fill(offer, kPlate, ImageShape::RoundedRectangle, 24.0f);
    Caption(offer, "Text", kLeft, {34.0f, 0.0f}, {640.0f, 60.0f}, "STUCK?  PRESS R OR LB", 40.0f, kText,
            TextAlign::Left);
    // The recovery is found when the button is pressed, so the offer can be built before there is
    // a car; with no recovery the press does nothing.
    MakeButton(offer, "Reset", kRight, {-150.0f, 0.0f}, {260.0f, 80.0f}, "RESET", kDrift, [] {
        if (game::CarRecovery* recovery = game::CarRecovery::Instance()) recovery->ResetCar();
    });
    // Starts hidden. As a child of the race panel it also disappears whenever that panel does,
    // whatever its own state.
    offer.SetActive(false);
    overlay.recoveryOffer = &offer;
}

// The pause button is built here because its place follows from this plate: 24 of margin, 300 of
// plate, a gap of 18 and half the button's 86 give x = 385. Buttons are placed by their centre,
// plates by the corner they are anchored to. A change to the plate's width has to be repeated in
// that sum.
void BuildCoins(SceneObject& panel, game::UICanvasManager& overlay) {
    SceneObject& plate = Widget(panel, "Coins And Multiplier", kTopLeft, {kMargin, -kMargin}, {300.0f, 210.0f});
    Fill(plate, kPlate);
    Caption(plate, "Coins Caption", kTopLeft, {22.0f, -12.0f}, {260.0f, 28.0f}, "COINS", 24.0f, kCaption, TextAlign::Left);
    engine::TextLabel& coins =
        Caption(plate, "Coins", kTopLeft, {22.0f, -40.0f}, {260.0f, 60.0f}, "0", 58.0f, kGold, TextAlign::Left);
    // The coins rest in gold, so they flash in the text colour; the gold flash used for the points
    // would not show here.
    Lively(coins, kText, /*shake=*/false);
    overlay.currentCoins = &coins;
    Caption(plate, "Multiplier Caption", kTopLeft, {22.0f, -110.0f}, {260.0f, 28.0f}, "MULTIPLIER", 24.0f, kCaption,
            TextAlign::Left);
    engine::TextLabel& multiplier =
        Caption(plate, "Multiplier", kTopLeft, {22.0f, -138.0f}, {260.0f, 56.0f}, "1 X", 52.0f, kText, TextAlign::Left);
    Lively(multiplier, kDrift, /*shake=*/true);
    overlay.currentMP = &multiplier;

    // For the mouse and touch screens; the keyboard pauses with Escape or P.
    MakeButton(panel, "Pause Button", kTopLeft, {kMargin + 300.0f + 18.0f + 43.0f, -kMargin - 43.0f}, {86.0f, 86.0f}, "II",
               kSecondary, OnRace(&game::GameplayManager::Pause));
}

void BuildClockAndTargets(SceneObject& panel, game::UICanvasManager& overlay) {
    SceneObject& clock = Widget(panel, "Clock", kTopRight, {-kMargin, -kMargin}, {330.0f, 124.0f});
    Fill(clock, kPlate);
    Caption(clock, "Caption", kTop, {0.0f, -10.0f}, {300.0f, 28.0f}, "TIME", 24.0f, kCaption);
    overlay.countDown = &Caption(clock, "Count Down", kTop, {0.0f, -40.0f}, {310.0f, 70.0f}, "00:00:00", 64.0f, kText);

    // Placed right below the clock: the margin of 24, the clock's height of 124 and a gap of 14
    // put its top at -162. The 124 is written out again here and must follow the clock's size.
    SceneObject& targets = Widget(panel, "Targets", kTopRight, {-kMargin, -kMargin - 124.0f - 14.0f}, {330.0f, 250.0f});
    Fill(targets, kPlate);
    Caption(targets, "Caption", kTop, {0.0f, -10.0f}, {300.0f, 28.0f}, "TARGETS", 24.0f, kCaption);
    // The overlay has numbered fields and no arrays, so the loop writes through pointers to its
    // handles. The order in both lists must match the rows, or a reached target would strike out
    // the wrong line.
    engine::Handle<engine::TextLabel>* labels[3] = {&overlay.targetScore1, &overlay.targetScore2, &overlay.targetScore3};
    engine::Handle<engine::Image>* marks[3] = {&overlay.targetScore1Cross, &overlay.targetScore2Cross,
                                               &overlay.targetScore3Cross};
    // Row i carries i + 1 stars, counted back from its label: for i = 2 they sit at x = -84, -54
    // and -24. The last star of each row is therefore at -24, and the rows line up next to the
    // numbers.
    for (int i = 0; i < 3; ++i) {
        // The rows start at -48, -112 and -176. Each is 56 high, so the last one ends at -232,
        // inside the plate's 250.
        const float rowTop = -48.0f - 64.0f * static_cast<float>(i);
        // Left aligned, so the spaces the overlay appends to a reached target never move the number.
        engine::TextLabel& label = Caption(targets, "Target " + std::to_string(i + 1), kTopLeft, {128.0f, rowTop},
                                           {180.0f, 56.0f}, "", 42.0f, kText, TextAlign::Left);
        Lively(label, kReached, /*shake=*/true, /*permanent=*/true);  // a reached target stays green
        *labels[i] = &label;
        // The target's stars sit on its label, so reaching it turns them green.
        for (int star = 0; star <= i; ++star)
            Fill(Centered(label.Object(), "Star " + std::to_string(star + 1), kLeft,
                          {-24.0f - 30.0f * static_cast<float>(i - star), 0.0f}, {30.0f, 30.0f}),
                 kTargetStar, ImageShape::Star);
        // The strike is 6 high and starts 25 below the top of the row, so its middle lies at 28,
        // half the label's height. It is a sibling of the label and can be shown without touching
        // the text.
        SceneObject& strike = Widget(targets, "Target " + std::to_string(i + 1) + " Reached", kTopLeft,
                                     {120.0f, rowTop - 25.0f}, {160.0f, 6.0f});
        *marks[i] = &Fill(strike, kReached, ImageShape::RoundedRectangle, 3.0f);
        strike.SetActive(false);
    }
}

// Takes no overlay, unlike the other race blocks: the displayer on the plate holds the handles to
// its labels, the bar and the zone notice. It sits on the plate, which stays active, and not on
// the notice, which starts hidden.
void BuildSpeedGauge(SceneObject& panel) {
    SceneObject& plate = Widget(panel, "Speed", kBottomRight, {-kMargin, kMargin}, {360.0f, 196.0f});
    Fill(plate, kPlate);
    auto& displayer = plate.AddComponent<game::SpeedLimitDisplayer>();
    displayer.currentSpeedText =
        &Caption(plate, "Speed", kTopLeft, {16.0f, -8.0f}, {220.0f, 92.0f}, "0", 88.0f, kText, TextAlign::Right);
    Caption(plate, "Unit", kTopLeft, {246.0f, -44.0f}, {100.0f, 40.0f}, "km/h", 30.0f, kCaption, TextAlign::Left);

    // Named because the limit mark is placed from it as well. The full bar stands for kGaugeSpan
    // times the limit, so the limit itself lies at width / span; a span of 1.5, for example, would
    // put the mark at 216 of the 324 units.
    constexpr float kBarWidth = 324.0f;
    SceneObject& bar = Centered(plate, "Gauge", kBottom, {0.0f, 76.0f}, {kBarWidth, 22.0f});
    Fill(bar, {1.0f, 1.0f, 1.0f, 0.12f}, ImageShape::RoundedRectangle, 11.0f);
    engine::Image& fill =
        Fill(Stretched(bar, "Fill"), game::SpeedLimitDisplayer::kBelow, ImageShape::RoundedRectangle, 11.0f);
    fill.fillMethod = engine::FillMethod::Horizontal;
    fill.fillAmount = 0.0f;
    displayer.gaugeFill = &fill;
    // The limit's mark: drifts score from here to the right.
    Fill(Centered(bar, "Limit Mark", kLeft, {kBarWidth / game::SpeedLimitDisplayer::kGaugeSpan, 0.0f}, {6.0f, 38.0f}),
         kText, ImageShape::Rectangle);

    // The first caption, like the fill colour above, comes from the displayer's own constants, so
    // the screen's starting look cannot drift from what the component uses.
    displayer.limitCaption = &Caption(plate, "Limit Caption", kBottomRight, {-126.0f, 14.0f}, {220.0f, 36.0f},
                                      game::SpeedLimitDisplayer::kBelowCaption, 24.0f, kCaption, TextAlign::Right);
    displayer.targetSpeedText =
        &Caption(plate, "Limit", kBottomRight, {-62.0f, 12.0f}, {60.0f, 40.0f}, "35", 32.0f, kText, TextAlign::Right);
    Caption(plate, "Limit Unit", kBottomRight, {-14.0f, 14.0f}, {46.0f, 36.0f}, "km/h", 20.0f, kCaption, TextAlign::Right);

    // Shown while a speed-limit zone has moved the limit; the player may close it for a moment.
    SceneObject& zone = Widget(panel, "Speed Zone", kBottomRight, {-kMargin, kMargin + 196.0f + 12.0f}, {360.0f, 64.0f});
    Fill(zone, kZone);
    Caption(zone, "Text", kLeft, {20.0f, 0.0f}, {280.0f, 50.0f}, "SPEED LIMIT ZONE", 30.0f, kText, TextAlign::Left);
    // The callback outlives this function, so it keeps a handle and checks it at each click; a
    // displayer that is gone by then makes the click do nothing.
    engine::Handle<game::SpeedLimitDisplayer> owner(&displayer);
    MakeButton(zone, "Close", kRight, {-34.0f, 0.0f}, {48.0f, 48.0f}, "X", {0.0f, 0.0f, 0.0f, 0.35f}, [owner] {
        if (game::SpeedLimitDisplayer* speed = owner.Get()) speed->CloseInfo();
    });
    zone.SetActive(false);
    displayer.content = &zone;
}

void BuildRacePanel(SceneObject& root, game::UICanvasManager& overlay) {
    SceneObject& panel = Stretched(root, "Race Panel");
    BuildPoints(panel, overlay);
    BuildComboGauge(panel, overlay);
    BuildCoins(panel, overlay);
    BuildClockAndTargets(panel, overlay);
    BuildSpeedGauge(panel);
    BuildRecoveryOffer(panel, overlay);
    // Must be set before this returns, since Build reads the handle straight back to hang the
    // touch controls on this panel.
    overlay.gamePlayPanel = &panel;
}

// --- Results panel --------------------------------------------------------------------------------------

void BuildResultsPanel(SceneObject& root, game::UICanvasManager& overlay) {
    SceneObject& panel = Stretched(root, "Results Panel");
    Fill(panel, kDim, ImageShape::Rectangle).raycastTarget = true;  // the race screen behind takes no clicks
    SceneObject& card = Centered(panel, "Card", kCenter, {0.0f, 0.0f}, {940.0f, 900.0f});
    Fill(card, kCard, ImageShape::RoundedRectangle, 28.0f);

    // The chain: title, stars, award (counted up), bonus, the three best scores, then the buttons. Each
    // slide is anchored to the card's nearer edge, so its start offset lies beyond the screen.
    SceneObject& title = Centered(card, "Title", kTop, {0.0f, -70.0f}, {860.0f, 90.0f});
    Text(title, "RACE COMPLETE", 68.0f, kText);
    // `previous` holds the slide made last. Each entry passes it in and replaces it with its own,
    // which links them in the order of this code. An entry that did not replace it would leave the
    // next one waiting on the same slide, and both would start together.
    auto* previous = &Slide(title, game::SlideFrom::Top, nullptr);

    SceneObject& stars = Centered(card, "Stars", kTop, {0.0f, -210.0f}, {480.0f, 140.0f});
    engine::Handle<SceneObject>* starSlots[3] = {&overlay.star1, &overlay.star2, &overlay.star3};
    for (int i = 0; i < 3; ++i) {
        // The middle star is larger and stands higher: 136 units at y = 8 against 110 at y = -6,
        // with the three at x = -150, 0 and 150.
        const float side = i == 1 ? 136.0f : 110.0f;
        const Vec2 at{-150.0f + 150.0f * static_cast<float>(i), i == 1 ? 8.0f : -6.0f};
        Fill(Centered(stars, "Slot " + std::to_string(i + 1), kCenter, at, {side, side}), kEmptyStar, ImageShape::Star);
        // The gold star covers a dark slot of the same place and size. The overlay gets the gold
        // one only, so a star that is switched off leaves its empty slot in view.
        SceneObject& star = Centered(stars, "Star " + std::to_string(i + 1), kCenter, at, {side, side});
        Fill(star, kGold, ImageShape::Star);
        *starSlots[i] = &star;
    }
    // The slide is on the parent, so slots and stars come in as one block and take one place in
    // the chain.
    previous = &Slide(stars, game::SlideFrom::Top, previous);

    SceneObject& award = Centered(card, "Award", kCenter, {0.0f, 70.0f}, {760.0f, 96.0f});
    Fill(award, {1.0f, 1.0f, 1.0f, 0.06f});
    Caption(award, "Caption", kLeft, {28.0f, 0.0f}, {360.0f, 50.0f}, "COINS EARNED", 34.0f, kCaption, TextAlign::Left);
    Fill(Centered(award, "Coin", kRight, {-44.0f, 0.0f}, {48.0f, 48.0f}), kGold, ImageShape::Circle);
    engine::TextLabel& coins =
        Caption(award, "Total Award", kRight, {-84.0f, 0.0f}, {300.0f, 76.0f}, "0", 66.0f, kGold, TextAlign::Right);
    // The count-up belongs to the number while the slide moves the plate around it, so the two
    // animations sit on different objects.
    coins.Object().AddComponent<game::CountAnimation>();
    overlay.totalAwardText = &coins;
    previous = &Slide(award, game::SlideFrom::Left, previous);

    SceneObject& bonus = Centered(card, "Bonus", kCenter, {0.0f, -22.0f}, {760.0f, 56.0f});
    // The text starts empty, yet the line keeps its place in the chain, because the first score
    // line waits for its slide to end.
    overlay.totalBonusText = &Text(bonus, "", 40.0f, kDrift);
    previous = &Slide(bonus, game::SlideFrom::Right, previous);

    engine::Handle<engine::TextLabel>* best[3] = {&overlay.bestScore1, &overlay.bestScore2, &overlay.bestScore3};
    // The lines lie at y = -92, -138 and -184, and `previous` moves on inside the loop, so they
    // come in one after another. The first is larger and brighter than the other two.
    for (int i = 0; i < 3; ++i) {
        SceneObject& line = Centered(card, "Best Score " + std::to_string(i + 1), kCenter,
                                     {0.0f, -92.0f - 46.0f * static_cast<float>(i)}, {760.0f, 44.0f});
        *best[i] = &Text(line, "", i == 0 ? 36.0f : 32.0f, i == 0 ? kText : kCaption);
        previous = &Slide(line, game::SlideFrom::Left, previous);
    }

    // Four buttons of 206 stand 222 apart, which leaves gaps of 16 and spans -436 to 436 of the
    // 880 wide row. The row slides in as a whole.
    SceneObject& buttons = Centered(card, "Buttons", kBottom, {0.0f, 74.0f}, {880.0f, 96.0f});
    MakeButton(buttons, "Replay", kCenter, {-333.0f, 0.0f}, {206.0f, 86.0f}, "REPLAY", kSecondary,
               OnRace(&game::GameplayManager::Replay));
    MakeButton(buttons, "Restart", kCenter, {-111.0f, 0.0f}, {206.0f, 86.0f}, "RESTART", kDrift,
               OnRace(&game::GameplayManager::Restart));
    // The board the finish's best score was just submitted to; it opens above the results.
    engine::Button& board =
        MakeButton(buttons, "Leaderboard", kCenter, {111.0f, 0.0f}, {206.0f, 86.0f}, "LEADERBOARD", kSecondary, [] {
            if (auto* services = engine::Runtime::Current().FindActiveComponent<game::GP_Manager>())
                services->ShowLeaderBoardsUI();
        });
    // The longest caption of the row has to fit the same width, so its font is made smaller. The
    // lookup relies on the shared button calling its text child "Caption"; the two names must stay
    // in step.
    board.Object().FindChild("Caption")->FindComponent<engine::TextLabel>()->fontSize = 28.0f;
    MakeButton(buttons, "Quit", kCenter, {333.0f, 0.0f}, {206.0f, 86.0f}, "QUIT", kSecondary,
               OnRace(&game::GameplayManager::Quit));
    previous = &Slide(buttons, game::SlideFrom::Buttom, previous);

    // The rewarded ad is offered on some results screens; the ad manager pays for it when it was watched.
    engine::Button& offer = MakeButton(card, "Rewarded Ad", kBottom, {0.0f, 186.0f}, {460.0f, 72.0f},
                                       "WATCH AD  +1000 COINS", kGold, [] {
                                           if (game::GMA_Manager* ads = game::GMA_Manager::Instance())
                                               ads->ShowRewardedInterstitial();
                                       });
    // The end of the chain: the offer follows the buttons, and its own slide is not kept since
    // nothing waits for it.
    Slide(offer.Object(), game::SlideFrom::Buttom, previous);
    overlay.rewardedAdButton = &offer.Object();

    // A child of the panel rather than of the offer, so the button's slide does not carry it
    // along. Being added after the card, it lies over it.
    SceneObject& tip = Centered(panel, "Rewarded Ad Tip", kCenter, {0.0f, 0.0f}, {420.0f, 90.0f});
    Fill(tip, {0.12f, 0.13f, 0.17f, 0.96f}, ImageShape::RoundedRectangle, 14.0f);
    Text(Stretched(tip, "Text"), "Watch a short video\nfor 1000 extra coins", 28.0f, kText);
    tip.SetActive(false);
    offer.Object().AddComponent<game::ShowInfoOnMouseEnter>().info = &tip;

    overlay.gameOverPanel = &panel;
}

// --- Replay and pause panels ----------------------------------------------------------------------------

void BuildReplayPanel(SceneObject& root, game::UICanvasManager& overlay) {
    // There is no backing fill here, unlike on the results and pause panels, so the replayed race
    // stays in view around the banner and the two buttons.
    SceneObject& panel = Stretched(root, "Replay Panel");
    SceneObject& banner = Widget(panel, "Banner", kTop, {0.0f, -kMargin - kBannerStrip}, {340.0f, 84.0f});
    Fill(banner, kPlate);
    Fill(Centered(banner, "Dot", kLeft, {52.0f, 0.0f}, {30.0f, 30.0f}), kRecording, ImageShape::Circle);
    Caption(banner, "Text", kLeft, {92.0f, 0.0f}, {230.0f, 60.0f}, "REPLAY", 52.0f, kText, TextAlign::Left);
    // Positions are the buttons' centres: Quit at x = -144 spans -264 to -24, flush with the
    // margin, and Restart at -404 spans -524 to -284, which leaves a gap of 20.
    MakeButton(panel, "Restart", kBottomRight, {-kMargin - 130.0f - 250.0f, kMargin + 43.0f}, {240.0f, 86.0f}, "RESTART",
               kDrift, OnRace(&game::GameplayManager::Restart));
    MakeButton(panel, "Quit", kBottomRight, {-kMargin - 120.0f, kMargin + 43.0f}, {240.0f, 86.0f}, "QUIT", kSecondary,
               OnRace(&game::GameplayManager::Quit));
    overlay.replayPanel = &panel;
}

// Builds three layers in one panel: the card, the options that take its place, and the quit prompt
// above both. The numbers on the card are written into the slots of `stats`, which lives on the
// screen's root.
void BuildPausePanel(SceneObject& root, game::UICanvasManager& overlay, game::StatsDisplayer& stats) {
    SceneObject& panel = Stretched(root, "Pause Panel");
    Fill(panel, {0.0f, 0.0f, 0.0f, 0.6f}, ImageShape::Rectangle).raycastTarget = true;
    SceneObject& card = Centered(panel, "Card", kCenter, {0.0f, 0.0f}, {680.0f, 760.0f});
    Fill(card, kCard, ImageShape::RoundedRectangle, 28.0f);
    Caption(card, "Title", kTop, {0.0f, -40.0f}, {600.0f, 90.0f}, "PAUSED", 76.0f, kText);

    // Pairs each caption with the address of the handle its value label goes into. The loop below
    // counts to 4 and must follow the number of rows.
    struct Row {
        const char* caption;
        engine::Handle<engine::TextLabel>* slot;
        Color color;
    } rows[] = {{"POINTS", &stats.totalPoints, kText},
                {"COMBO", &stats.currentPoints, kDrift},
                {"COINS", &stats.currentCoins, kGold},
                {"MULTIPLIER", &stats.currentMP, kText}};
    for (int i = 0; i < 4; ++i) {
        const float y = 200.0f - 58.0f * static_cast<float>(i);
        Caption(card, std::string(rows[i].caption) + " Caption", kCenter, {-150.0f, y}, {300.0f, 48.0f},
                rows[i].caption, 30.0f, kCaption, TextAlign::Left);
        *rows[i].slot = &Caption(card, rows[i].caption, kCenter, {150.0f, y}, {300.0f, 48.0f}, "0", 40.0f,
                                 rows[i].color, TextAlign::Right);
    }

    // The car can still be driven behind this panel, so its keys are the pause's own and Q or the pad's Back,
    // none of which drives.
    MakeButton(card, "Resume", kBottom, {0.0f, 300.0f}, {420.0f, 90.0f}, "RESUME  (ESC)", kDrift,
               OnRace(&game::GameplayManager::Pause));
    // The options open over the pause panel in place of its card, and give it back when closed.
    engine::Handle<SceneObject> shownCard(&card);
    // The closing callback runs long after this function has returned, so it holds a handle to the
    // card; if the card is gone by then, nothing is shown.
    game::OptionsManager& options = OptionsPanelBuilder::Build(panel, [shownCard] {
        if (SceneObject* live = shownCard.Get()) live->SetActive(true);
    });
    engine::Handle<SceneObject> optionsPanel(&options.Object());
    MakeButton(card, "Options", kBottom, {0.0f, 190.0f}, {420.0f, 90.0f}, "OPTIONS", kSecondary, [shownCard, optionsPanel] {
        // Half of a swap: the card goes off and the options come on here, and the callback given
        // to the options above brings the card back.
        if (SceneObject* live = shownCard.Get()) live->SetActive(false);
        if (SceneObject* live = optionsPanel.Get()) live->SetActive(true);
    });
    // Quitting loses the race run so far: the player is asked first.
    const auto prompt = std::make_shared<engine::Handle<game::ConfirmPrompt>>();
    // The prompt has to be created after this button to lie over the card, but the button needs it
    // in its callback. The shared handle joins the two: it is captured empty, filled below and
    // read at the click.
    MakeButton(card, "Quit", kBottom, {0.0f, 80.0f}, {420.0f, 90.0f}, "QUIT RACE  (Q)", kSecondary,
               [prompt] {
                   // Quit is handed to the prompt and not called here, so the click by itself ends
                   // nothing.
                   if (game::ConfirmPrompt* live = prompt->Get())
                       live->Ask("Quit the race? Its score is lost.", "QUIT RACE", OnRace(&game::GameplayManager::Quit));
               },
               "QuitRace");
    *prompt = engine::Handle<game::ConfirmPrompt>(&ConfirmPromptBlock(panel));  // last: over the card
    // Hidden only as a whole: the card inside stays active, so it is what appears when the panel
    // is switched on.
    panel.SetActive(false);
    // Despite the field's name this is the whole pause panel. The options inside it are switched
    // by the callbacks above.
    overlay.optionsPanel = &panel;
}

}  // namespace

// Creates the root with its canvas, overlay and stats first, because the block functions write
// into those components. The panels follow from back to front, so the pause panel lies over
// results, replay and race. The returned overlay belongs to the root object and lives no longer
// than it.
game::UICanvasManager& RaceScreenBuilder::Build(engine::Scene& scene) {
    SceneObject& root = scene.CreateObject("Race Screen");
    auto& canvas = root.AddComponent<engine::Canvas>();
    canvas.referenceResolution = {1920.0f, 1080.0f};
    auto& overlay = root.AddComponent<game::UICanvasManager>();
    // The pause panel's readout binds to the car as it spawns, so it sits on the screen itself, which is
    // active from the start, rather than on the hidden panel.
    auto& stats = root.AddComponent<game::StatsDisplayer>();

    BuildRacePanel(root, overlay);
    TouchControlsBuilder::Build(*overlay.gamePlayPanel.Get());  // shown only while driven by touch
    BuildReplayPanel(root, overlay);
    BuildResultsPanel(root, overlay);
    BuildPausePanel(root, overlay, stats);
    // The arrows or the D-pad and Enter or A work the results and replay buttons once the car cannot be driven.
    root.AddComponent<game::MenuNavigator>();
    return overlay;
}

}  // namespace content
