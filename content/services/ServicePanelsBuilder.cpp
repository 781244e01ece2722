/*
 * Assembles the service screens out of plain widgets and wires their handles, leaving the texts
 * that change for the panel components to fill in. Small helpers make the plates, captions and
 * buttons; BuildAds, BuildLeaderboard and BuildAchievements combine them, and Build puts all the
 * results on one canvas. The leaderboard and achievements share Card for their backdrop, title and
 * close button, then add their own rows. The ad banners, full-screen ads and cards are left
 * inactive, so nothing shows until a panel turns it on. Creation order matters, because what is
 * built later lies over what was built earlier.
 */
#include "content/services/ServicePanelsBuilder.h"

#include <functional>
#include <string>

#include "content/services/AchievementsPanel.h"
#include "content/services/AdPanel.h"
#include "content/services/LeaderboardPanel.h"
#include "content/ui/WidgetBlocks.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/TextLabel.h"
#include "game/menu/MenuNavigator.h"

namespace content {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::TextAlign;
using engine::Vec2;
using ui::kBottom;
using ui::kCenter;
using ui::kLeft;
using ui::kRight;
using ui::kTop;
using ui::kTopRight;
using ui::Stretched;
using ui::Widget;

constexpr Color kText{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kCaption{0.74f, 0.78f, 0.86f, 1.0f};
constexpr Color kCard{0.05f, 0.06f, 0.09f, 0.96f};
constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.82f};  // a full-screen ad hides the game behind it
constexpr Color kBannerPlate{0.10f, 0.12f, 0.20f, 0.94f};
constexpr Color kAccent{1.0f, 0.55f, 0.08f, 1.0f};
constexpr Color kButton{0.28f, 0.31f, 0.38f, 1.0f};


/// Above the race screen and the pop-up.
constexpr int kSortOrder = 50;

/// A plate; `blocks` makes it take the pointer, so nothing below it can be pressed.
engine::Image& Fill(SceneObject& object, Color color, bool blocks) {
    auto& image = object.AddComponent<engine::Image>();
    image.color = color;
    image.shape = engine::ImageShape::RoundedRectangle;
    image.cornerRadius = 18.0f;
    // With `blocks` false the plate is only paint: the list rows use that, and the card behind
    // them still stops the pointer.
    image.raycastTarget = blocks;
    return image;
}

// The text may be empty: labels filled while the game runs are created blank, and the returned
// reference is what the caller keeps a handle to.
engine::TextLabel& Caption(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size, std::string text,
                           float fontSize, Color color, TextAlign align = TextAlign::Center) {
    auto& label = Widget(parent, std::move(name), anchor, position, size).AddComponent<engine::TextLabel>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    label.align = align;
    // A label never takes the pointer, so a press on a button's caption reaches the button beneath
    // it.
    label.raycastTarget = false;
    return label;
}

// Needs a non-empty `onClick` that stays valid as long as the button does; the callers here
// capture handles, not references, for that reason.
SceneObject& MakeButton(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size, std::string caption,
                        std::function<void()> onClick) {
    SceneObject& object = Widget(parent, std::move(name), anchor, position, size);
    Fill(object, kButton, /*blocks=*/true);
    auto& button = object.AddComponent<engine::Button>();
    button.colors.highlighted = {1.18f, 1.18f, 1.18f, 1.0f};
    button.colors.pressed = {0.75f, 0.75f, 0.75f, 1.0f};
    button.onClick.Add(std::move(onClick));
    // The caption fills the whole button and its font follows the height: a button 64 high gets 64
    // * 0.45 = 28.8.
    Caption(object, "Caption", kCenter, {0.0f, 0.0f}, size, std::move(caption), size.y * 0.45f, kText);
    return object;
}

// The component sits on the stretched root while the banner and the full-screen part are its
// children. Hiding either of them therefore leaves the object that carries the AdPanel active.
AdPanel& BuildAds(SceneObject& canvas, mobile::AdNetwork network, std::string name) {
    SceneObject& root = Stretched(canvas, std::move(name));
    auto& ads = root.AddComponent<AdPanel>();
    // AdPanel starts out as Primary, so without this line both panels would show the primary
    // network's ads.
    ads.network = network;
    const engine::Handle<AdPanel> self(ads);

    // In the strip at the top that every screen keeps clear, so it never covers a title or a button.
    SceneObject& banner = Widget(root, "Banner", kTop, {0.0f, -4.0f}, {620.0f, ui::kBannerStrip - 12.0f});
    // The strip takes the pointer too, so a press on the banner does not reach whatever lies below
    // it.
    Fill(banner, kBannerPlate, /*blocks=*/true);
    Caption(banner, "Tag", kLeft, {12.0f, 0.0f}, {44.0f, 30.0f}, "AD", 20.0f, kAccent, TextAlign::Left);
    ads.banner = &banner;
    ads.bannerText = &Caption(banner, "Text", kCenter, {22.0f, 0.0f}, {560.0f, 44.0f}, "", 22.0f, kText);
    banner.SetActive(false);

    SceneObject& full = Stretched(root, "Full Screen");
    // Fill rounds its corners by default; here that would let the game show through at the corners
    // of the screen, so the shape is set back to a plain rectangle.
    Fill(full, kDim, /*blocks=*/true).shape = engine::ImageShape::Rectangle;
    SceneObject& card = Widget(full, "Card", kCenter, {0.0f, 0.0f}, {1200.0f, 640.0f});
    Fill(card, kCard, /*blocks=*/true);
    Caption(card, "Tag", kTop, {0.0f, -28.0f}, {1100.0f, 36.0f}, "ADVERTISEMENT", 28.0f, kCaption);
    ads.headline = &Caption(card, "Headline", kTop, {0.0f, -140.0f}, {1100.0f, 110.0f}, "", 84.0f, kAccent);
    ads.text = &Caption(card, "Text", kCenter, {0.0f, -10.0f}, {1100.0f, 80.0f}, "", 46.0f, kText);
    ads.countdown = &Caption(card, "Countdown", kBottom, {0.0f, 40.0f}, {700.0f, 50.0f}, "", 36.0f, kCaption);
    // The button looks the panel up through its handle at each press and does nothing once the
    // panel is gone.
    SceneObject& close = MakeButton(card, "Close", kTopRight, {-24.0f, -24.0f}, {200.0f, 72.0f}, "CLOSE  X", [self] {
        if (AdPanel* panel = self.Get()) panel->Close();
    });
    ads.fullScreen = &full;
    ads.closeButton = &close;
    full.SetActive(false);
    return ads;
}

/// A card with a title and a close button; rows go below the title.
SceneObject& Card(SceneObject& canvas, std::string name, std::string title, Vec2 size, std::function<void()> onClose) {
    // The root covers the whole canvas and its dim plate takes the pointer, so an open card keeps
    // presses away from the screen behind it. The root is what gets returned, since it is what is
    // shown and hidden; callers find the inner object by the name "Card".
    SceneObject& root = Stretched(canvas, std::move(name));
    Fill(root, {0.0f, 0.0f, 0.0f, 0.6f}, /*blocks=*/true).shape = engine::ImageShape::Rectangle;
    SceneObject& card = Widget(root, "Card", kCenter, {0.0f, 0.0f}, size);
    Fill(card, kCard, /*blocks=*/true);
    Caption(card, "Title", kTop, {0.0f, -24.0f}, {size.x - 80.0f, 64.0f}, std::move(title), 56.0f, kAccent);
    MakeButton(card, "Close", kTopRight, {-20.0f, -20.0f}, {150.0f, 64.0f}, "CLOSE", std::move(onClose));
    root.SetActive(false);
    return root;
}

// The distance from one row to the next, not the height of a plate: plates are 8 less, 50 high,
// which leaves a gap of 8 between rows.
constexpr float kRowHeight = 58.0f;
constexpr float kRowsTop = -110.0f;  // (canvas units) below the card's top edge

// The component goes on the canvas rather than on the card's root, so it stays on an active object
// while the card is hidden.
LeaderboardPanel& BuildLeaderboard(SceneObject& canvas) {
    auto& leaderboard = canvas.AddComponent<LeaderboardPanel>();
    const engine::Handle<LeaderboardPanel> self(leaderboard);
    // Grows with the row count: 110 for the title, 10 * 58 for the rows and 40 below them make
    // 730.
    constexpr Vec2 kSize{960.0f, 110.0f + ServicePanelsBuilder::kLeaderboardRows * kRowHeight + 40.0f};
    SceneObject& root = Card(canvas, "Leaderboard", "LEADERBOARD", kSize, [self] {
        if (LeaderboardPanel* panel = self.Get()) panel->Close();
    });
    // Dereferenced without a check, so the name here must match the one Card gives its inner
    // object.
    SceneObject& card = *root.FindChild("Card");
    leaderboard.panel = &root;
    for (int i = 0; i < ServicePanelsBuilder::kLeaderboardRows; ++i) {
        // Rows hang from the card's top edge: the first at -110, the second at -168 and the tenth
        // at -110 - 9 * 58 = -632. The names count from 1.
        SceneObject& row = Widget(card, "Row " + std::to_string(i + 1), kTop, {0.0f, kRowsTop - i * kRowHeight},
                                  {kSize.x - 60.0f, kRowHeight - 8.0f});
        LeaderboardPanel::RowWidgets widgets;
        widgets.row = &row;
        // The plate's handle is kept because its colour tells the player's own row from the
        // others; it starts in the ordinary colour.
        widgets.plate = &Fill(row, leaderboard.plateColor, /*blocks=*/false);
        widgets.rank = &Caption(row, "Rank", kLeft, {16.0f, 0.0f}, {80.0f, 44.0f}, "", 36.0f, kText, TextAlign::Left);
        widgets.name = &Caption(row, "Player", kLeft, {110.0f, 0.0f}, {520.0f, 44.0f}, "", 36.0f, kText, TextAlign::Left);
        widgets.score = &Caption(row, "Score", kRight, {-16.0f, 0.0f}, {240.0f, 44.0f}, "", 36.0f, kText, TextAlign::Right);
        leaderboard.rows.push_back(widgets);
    }
    // The handle is to the label's object, not the label, because the fixed text is only shown or
    // hidden.
    leaderboard.emptyNote =
        &Caption(card, "Empty", kCenter, {0.0f, 0.0f}, {800.0f, 50.0f}, "No scores yet: finish a race", 38.0f, kCaption).Object();
    // In the strip below the rows: whose board this is.
    leaderboard.sourceNote = &Caption(card, "Source", kBottom, {0.0f, 10.0f}, {kSize.x - 60.0f, 30.0f}, "", 24.0f, kCaption);
    return leaderboard;
}

// Laid out like the leaderboard, with the component on the canvas and the rows in the card. The
// plates keep one colour, so no handle to them is stored.
AchievementsPanel& BuildAchievements(SceneObject& canvas) {
    auto& achievements = canvas.AddComponent<AchievementsPanel>();
    const engine::Handle<AchievementsPanel> self(achievements);
    // With twelve rows the height is 110 + 12 * 58 + 40 = 846. More rows make the card taller, and
    // it has to stay within the canvas.
    constexpr Vec2 kSize{1100.0f, 110.0f + ServicePanelsBuilder::kAchievementRows * kRowHeight + 40.0f};
    SceneObject& root = Card(canvas, "Achievements", "ACHIEVEMENTS", kSize, [self] {
        if (AchievementsPanel* panel = self.Get()) panel->Close();
    });
    SceneObject& card = *root.FindChild("Card");
    achievements.panel = &root;
    for (int i = 0; i < ServicePanelsBuilder::kAchievementRows; ++i) {
        SceneObject& row = Widget(card, "Row " + std::to_string(i + 1), kTop, {0.0f, kRowsTop - i * kRowHeight},
                                  {kSize.x - 60.0f, kRowHeight - 8.0f});
        AchievementsPanel::RowWidgets widgets;
        widgets.row = &row;
        Fill(row, {0.10f, 0.11f, 0.15f, 0.9f}, /*blocks=*/false);
        widgets.name = &Caption(row, "Name", kLeft, {16.0f, 0.0f}, {640.0f, 44.0f}, "", 34.0f, kText, TextAlign::Left);
        widgets.state = &Caption(row, "State", kRight, {-16.0f, 0.0f}, {360.0f, 44.0f}, "", 32.0f, kText, TextAlign::Right);
        achievements.rows.push_back(widgets);
    }
    return achievements;
}

}  // namespace

// The returned pointers refer to components owned by the scene, so callers that keep them longer
// should hold handles.
ServicePanels ServicePanelsBuilder::Build(SceneObject& parent) {
    SceneObject& canvas = parent.CreateChild("Service Panels");
    canvas.AddComponent<engine::Canvas>().sortOrder = kSortOrder;
    ServicePanels panels;
    // Both cards come before the navigator, whose handles are made from these pointers.
    panels.leaderboard = &BuildLeaderboard(canvas);
    panels.achievements = &BuildAchievements(canvas);
    // The keyboard and the pad work an open card, above any screen: Enter or A on CLOSE, and Escape or B.
    canvas.AddComponent<game::MenuNavigator>().onBack.Add(
        [leaderboard = engine::Handle<LeaderboardPanel>(panels.leaderboard),
         achievements = engine::Handle<AchievementsPanel>(panels.achievements)] {
            // Both panels are told to close, whichever is open, so Close has to accept a panel
            // that is already hidden. The ads are left out: backing out does not dismiss a
            // full-screen ad.
            if (LeaderboardPanel* live = leaderboard.Get()) live->Close();
            if (AchievementsPanel* live = achievements.Get()) live->Close();
        });
    // The ads go last: a full-screen ad covers an open leaderboard too.
    panels.secondaryAds = &BuildAds(canvas, mobile::AdNetwork::Secondary, "Secondary Ads");
    panels.primaryAds = &BuildAds(canvas, mobile::AdNetwork::Primary, "Primary Ads");
    return panels;
}

}  // namespace content
