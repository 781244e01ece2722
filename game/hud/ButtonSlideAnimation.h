#pragma once
// Slides a results-panel element in from outside the screen to where the scene laid it out, on real time (it
// plays at a time scale of 0). It can wait for another slide to end first, and when it arrives it hands over
// to a count-up label below it, ending only once that label has counted. Started by the "Animate" message.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class AudioSource;
class RectLayout;
}  // namespace engine

namespace game {

/// The side an element slides in from.
enum class SlideFrom : std::int32_t { Left = 0, Right = 1, Top = 2, Buttom = 3 };

class ButtonSlideAnimation : public engine::Component {
public:
    ButtonSlideAnimation();

    SlideFrom slideFrom = SlideFrom::Left;
    float speed = 5000.0f;        ///< (layout units per second of real time)
    bool actWhenEnabled = false;  ///< slide again whenever the element is enabled, without waiting for "Animate"
    bool playSound = true;        ///< cut the slide sound off on arrival; otherwise it plays to its end
    bool actNow = false;          ///< the slide has been started
    bool endedAnimation = false;  ///< the slide and the count-up it handed over to are done
    engine::Handle<ButtonSlideAnimation> playWhenThisEnds;  ///< a slide that must end before this one moves

    /// Starts the slide; reached by the "Animate" message.
    void Animate();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void TakeLayout();
    /// Puts the element at its start position outside the screen.
    void Arm();
    void StartSound();
    void Arrive();

    engine::Handle<engine::RectLayout> getRect;
    engine::Vec2 originalPosition{0.0f};  // the resting place, as laid out in the scene
    bool layoutTaken = false;
    bool firstFrameDone = false;
    engine::Handle<engine::AudioSource> slidingAudioSource;
};

}  // namespace game
