/*
 * Builds interface pieces as child objects: the placing functions create a child and give it a
 * RectLayout, and the drawing functions add an Image or a TextLabel to an object they receive. The
 * larger blocks nest these calls, so a button is a centred child with a plate, a stretched caption
 * and a press handler. Shapes and labels start out ignoring the pointer, and a block turns that
 * back on for the plates that must catch it. Callbacks made here hold engine handles and check
 * them at each use.
 */
#include "content/ui/WidgetBlocks.h"

#include "engine/audio/AudioClips.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectLayout.h"
#include "engine/core/Handle.h"
#include "game/hud/ConfirmPrompt.h"
#include "game/hud/PressHandler.h"
#include "game/shared/CreateAudioSource.h"

namespace content::ui {

using engine::SceneObject;
using engine::Vec2;

SceneObject& Widget(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
    SceneObject& object = parent.CreateChild(std::move(name));
    // The anchor doubles as the pivot, so insets from the top or right are negative: kTop with y
    // -40 puts the top edge 40 units below the parent's.
    object.AddComponent<engine::RectLayout>().Place(anchor, position, size, anchor);
    return object;
}

SceneObject& Centered(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
    SceneObject& object = parent.CreateChild(std::move(name));
    // The pivot stays in the middle: at kBottom, y 80 and height 90 span 35 to 125 units above the
    // parent's bottom edge.
    object.AddComponent<engine::RectLayout>().Place(anchor, position, size, kCenter);
    return object;
}

SceneObject& Stretched(SceneObject& parent, std::string name) {
    SceneObject& object = parent.CreateChild(std::move(name));
    auto& layout = object.AddComponent<engine::RectLayout>();
    layout.anchorMin = {0.0f, 0.0f};
    layout.anchorMax = {1.0f, 1.0f};
    layout.sizeDelta = {0.0f, 0.0f};
    return object;
}

engine::Image& Fill(SceneObject& object, engine::Color color, engine::ImageShape shape, float cornerRadius) {
    auto& image = object.AddComponent<engine::Image>();
    image.color = color;
    image.shape = shape;
    image.cornerRadius = cornerRadius;
    image.raycastTarget = false;
    return image;
}

engine::TextLabel& Text(SceneObject& object, std::string text, float fontSize, engine::Color color, engine::TextAlign align) {
    auto& label = object.AddComponent<engine::TextLabel>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    label.align = align;
    label.raycastTarget = false;
    return label;
}

engine::TextLabel& Caption(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size, std::string text,
                           float fontSize, engine::Color color, engine::TextAlign align) {
    return Text(Widget(parent, std::move(name), anchor, position, size), std::move(text), fontSize, color, align);
}

engine::Button& MakeButton(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size,
                           std::string caption, engine::Color color, std::function<void()> onClick) {
    SceneObject& object = Centered(parent, std::move(name), anchor, position, size);
    // Fill leaves the plate transparent to the pointer, but here it is the surface that takes the
    // presses, as the caption over it lets them through.
    Fill(object, color, engine::ImageShape::RoundedRectangle, 20.0f).raycastTarget = true;
    auto& button = object.AddComponent<engine::Button>();
    button.colors.highlighted = {1.18f, 1.18f, 1.18f, 1.0f};
    button.colors.pressed = {0.75f, 0.75f, 0.75f, 1.0f};
    // An empty std::function throws when called, so it is never added.
    if (onClick) button.onClick.Add(std::move(onClick));
    // The text takes 42% of the button's height, up to 44: a height of 90 gives 37.8, and the cap
    // applies from about 105.
    if (!caption.empty()) Text(Stretched(object, "Caption"), std::move(caption), std::min(size.y * 0.42f, 44.0f), kText);
    engine::Handle<SceneObject> self(&object);
    object.AddComponent<game::PressHandler>().OnPress.Add([self] {
        SceneObject* pressed = self.Get();
        if (!pressed) return;
        if (const auto clip = engine::AudioClips::Get("ui/click"))
            game::CreateAudioSource::NewAudioSource(*pressed, "ui/click", 0.0f, 0.0f, 0.8f, clip, false, true, true);
    });
    return button;
}

game::ConfirmPrompt& ConfirmPromptBlock(SceneObject& parent) {
    SceneObject& root = Stretched(parent, "Confirm Prompt");
    Fill(root, {0.0f, 0.0f, 0.0f, 0.65f}, engine::ImageShape::Rectangle).raycastTarget = true;
    auto& prompt = root.AddComponent<game::ConfirmPrompt>();
    const engine::Handle<game::ConfirmPrompt> self(prompt);
    SceneObject& card = Centered(root, "Card", kCenter, {0.0f, 0.0f}, {900.0f, 340.0f});
    Fill(card, kCard).raycastTarget = true;
    prompt.question = &Caption(card, "Question", kTop, {0.0f, -40.0f}, {840.0f, 130.0f}, "", 46.0f, kText);
    // Each call makes a separate callback with its answer fixed; the handle is copied in because
    // these locals are gone by the time a button is clicked.
    const auto answer = [self](bool yes) {
        return [self, yes] {
            if (game::ConfirmPrompt* live = self.Get()) live->Answer(yes);
        };
    };
    engine::Button& yes = MakeButton(card, "Yes", kBottom, {-170.0f, 80.0f}, {300.0f, 90.0f}, "YES", kAccent, answer(true));
    // Relies on the child name MakeButton uses and on a caption that isn't empty, since otherwise
    // no such child is made.
    prompt.yesCaption = yes.Object().FindChild("Caption")->FindComponent<engine::TextLabel>();
    MakeButton(card, "No", kBottom, {170.0f, 80.0f}, {300.0f, 90.0f}, "NO", kSecondary, answer(false));
    Caption(card, "Keys", kBottom, {0.0f, 14.0f}, {840.0f, 30.0f}, "ENTER: YES     ESC: NO", 24.0f, kCaption);
    root.SetActive(false);
    return prompt;
}

}  // namespace content::ui
