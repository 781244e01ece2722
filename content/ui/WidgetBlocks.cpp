#include "content/ui/WidgetBlocks.h"

#include "engine/audio/AudioClips.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectLayout.h"
#include "game/hud/PressHandler.h"
#include "game/shared/CreateAudioSource.h"

namespace content::ui {

using engine::SceneObject;
using engine::Vec2;

SceneObject& Widget(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
    SceneObject& object = parent.CreateChild(std::move(name));
    object.AddComponent<engine::RectLayout>().Place(anchor, position, size, anchor);
    return object;
}

SceneObject& Centered(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
    SceneObject& object = parent.CreateChild(std::move(name));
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
    Fill(object, color, engine::ImageShape::RoundedRectangle, 20.0f).raycastTarget = true;
    auto& button = object.AddComponent<engine::Button>();
    button.colors.highlighted = {1.18f, 1.18f, 1.18f, 1.0f};
    button.colors.pressed = {0.75f, 0.75f, 0.75f, 1.0f};
    if (onClick) button.onClick.Add(std::move(onClick));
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

}  // namespace content::ui
