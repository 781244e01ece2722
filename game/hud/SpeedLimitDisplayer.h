#pragma once
// The speed gauge: how the car's speed compares with the drift speed limit (a bar from red to green as the
// speed reaches the limit), the speed and the limit as numbers, and a panel shown while a speed-limit zone has
// changed the limit. It binds to the player car when enabled, so it belongs on a panel first shown at the start.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Widget.h"
#include "game/hud/NumberReadout.h"

namespace engine {
class SceneObject;
class Slider;
class TextLabel;
}  // namespace engine

namespace game {

class PlayerManager;

class SpeedLimitDisplayer : public engine::Component {
public:
    engine::Handle<engine::SceneObject> content;     ///< shown while a zone limit is in force
    engine::Handle<engine::Slider> speedLimitSlider;  ///< display only: its disabled colour is the one on screen
    engine::Handle<engine::TextLabel> currentSpeedText;
    engine::Handle<engine::TextLabel> targetSpeedText;
    float targetSpeed = 0.0f;  ///< (km/h) the limit read in the last frame

    /// For a close button: hides the zone panel until the next frame finds the zone limit still in force.
    void CloseInfo();

protected:
    void OnEnable() override;
    void OnFrame() override;

private:
    engine::Handle<PlayerManager> player;
    engine::ColorSet colorb;  // working copy of the slider's colours
    NumberReadout speedShown;
    NumberReadout limitShown{NumberReadout::Form::Plain};
};

}  // namespace game
