#pragma once
// The speed gauge: the car's speed against the drift speed limit (a bar that runs to half as much again as the
// limit, with a mark at the limit, red below it and green once the car is over it, when the caption says so too),
// the speed and the limit as numbers, and a panel shown while a speed-limit zone has changed the limit. It binds
// to the player car when enabled, so it belongs on a panel first shown at the start.

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/hud/NumberReadout.h"

namespace engine {
class Image;
class SceneObject;
class TextLabel;
}  // namespace engine

namespace game {

class PlayerManager;

class SpeedLimitDisplayer : public engine::Component {
public:
    engine::Handle<engine::SceneObject> content;  ///< shown while a zone limit is in force
    engine::Handle<engine::Image> gaugeFill;      ///< a horizontal fill: the speed's share of kGaugeSpan limits
    engine::Handle<engine::TextLabel> currentSpeedText;
    engine::Handle<engine::TextLabel> targetSpeedText;
    engine::Handle<engine::TextLabel> limitCaption;  ///< "DRIFT ABOVE" below the limit, kAboveCaption over it
    float targetSpeed = 0.0f;  ///< (km/h) the limit read in the last frame

    /// The bar's full length, in limits: the limit's mark sits at 1 / kGaugeSpan of it.
    static constexpr float kGaugeSpan = 1.5f;
    static constexpr engine::Color kBelow{0.92f, 0.22f, 0.12f, 1.0f};
    static constexpr engine::Color kAbove{0.30f, 1.0f, 0.40f, 1.0f};
    static constexpr const char* kBelowCaption = "DRIFT ABOVE";
    static constexpr const char* kAboveCaption = "OVER THE LIMIT";

    /// Whether the car was at or over the limit in the last frame: its drifts score.
    bool AboveLimit() const { return above; }

    /// For a close button: hides the zone panel until the next frame finds the zone limit still in force.
    void CloseInfo();

protected:
    void OnEnable() override;
    void OnFrame() override;

private:
    engine::Handle<PlayerManager> player;
    NumberReadout speedShown;
    NumberReadout limitShown{NumberReadout::Form::Plain};
    bool above = false;
    engine::Color captionShade{1.0f, 1.0f, 1.0f, 1.0f};  // the caption's own colour, taken when enabled
};

}  // namespace game
