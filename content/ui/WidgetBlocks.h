#pragma once
// Building blocks of the game's screens: widgets placed by anchor in canvas units, plates, captions and
// rounded buttons with a click sound, in the game's colours.

#include <functional>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace game {
class ConfirmPrompt;
}

namespace content::ui {

// White text on dark translucent plates reads over a bright sky and a dark studio alike.
inline constexpr engine::Color kText{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr engine::Color kCaption{0.74f, 0.78f, 0.86f, 1.0f};
inline constexpr engine::Color kPlate{0.03f, 0.04f, 0.07f, 0.62f};
inline constexpr engine::Color kCard{0.05f, 0.06f, 0.09f, 0.92f};
inline constexpr engine::Color kAccent{1.0f, 0.55f, 0.08f, 1.0f};  // the combo's orange
inline constexpr engine::Color kGold{1.0f, 0.80f, 0.22f, 1.0f};
inline constexpr engine::Color kSecondary{0.28f, 0.31f, 0.38f, 1.0f};
inline constexpr engine::Color kGood{0.30f, 1.0f, 0.40f, 1.0f};

inline constexpr engine::Vec2 kTopLeft{0.0f, 1.0f};
inline constexpr engine::Vec2 kTop{0.5f, 1.0f};
inline constexpr engine::Vec2 kTopRight{1.0f, 1.0f};
inline constexpr engine::Vec2 kLeft{0.0f, 0.5f};
inline constexpr engine::Vec2 kCenter{0.5f, 0.5f};
inline constexpr engine::Vec2 kRight{1.0f, 0.5f};
inline constexpr engine::Vec2 kBottomLeft{0.0f, 0.0f};
inline constexpr engine::Vec2 kBottom{0.5f, 0.0f};
inline constexpr engine::Vec2 kBottomRight{1.0f, 0.0f};

/// (canvas units) The strip across the top of every screen that the ad banner may take; screens place nothing
/// there, so the banner covers no title, badge or button whatever the screen's shape.
inline constexpr float kBannerStrip = 76.0f;

/// A child placed by its anchor, its pivot on the anchor too: `position` is the inset from that corner or edge.
engine::SceneObject& Widget(engine::SceneObject& parent, std::string name, engine::Vec2 anchor, engine::Vec2 position,
                            engine::Vec2 size);
/// A child placed by its centre relative to the anchor.
engine::SceneObject& Centered(engine::SceneObject& parent, std::string name, engine::Vec2 anchor, engine::Vec2 position,
                              engine::Vec2 size);
/// A child covering its parent.
engine::SceneObject& Stretched(engine::SceneObject& parent, std::string name);
/// A filled shape that lets the pointer through.
engine::Image& Fill(engine::SceneObject& object, engine::Color color,
                    engine::ImageShape shape = engine::ImageShape::RoundedRectangle, float cornerRadius = 18.0f);
/// A label that lets the pointer through.
engine::TextLabel& Text(engine::SceneObject& object, std::string text, float fontSize, engine::Color color,
                        engine::TextAlign align = engine::TextAlign::Center);
engine::TextLabel& Caption(engine::SceneObject& parent, std::string name, engine::Vec2 anchor, engine::Vec2 position,
                           engine::Vec2 size, std::string text, float fontSize, engine::Color color,
                           engine::TextAlign align = engine::TextAlign::Center);
/// A rounded button with a caption (child "Caption", none for an empty caption) and a click sound on press,
/// centred on `position`.
engine::Button& MakeButton(engine::SceneObject& parent, std::string name, engine::Vec2 anchor, engine::Vec2 position,
                           engine::Vec2 size, std::string caption, engine::Color color, std::function<void()> onClick);

/// A hidden yes-or-no prompt covering `parent` (a plate that stops the pointer, a card with the question and
/// the yes and NO buttons); add it last, so it lies over everything else of the screen.
game::ConfirmPrompt& ConfirmPromptBlock(engine::SceneObject& parent);

}  // namespace content::ui
