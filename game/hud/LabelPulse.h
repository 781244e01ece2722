#pragma once
// The animation a label plays when its value changes: the text swells and settles back to its size over a
// short time of real seconds, so it reads as a pop even while the game is paused.

#include "engine/core/Component.h"

namespace engine {
class TextLabel;
}

namespace game {

class LabelPulse : public engine::Component {
public:
    float duration = 0.25f;  ///< (s, real time) one swell and settle
    float growth = 0.3f;     ///< extra share of the font size at the peak: 0.3 swells 40 to 52

    /// Starts from the beginning; a label already swelling keeps its resting size.
    void Play();
    bool IsPlaying() const { return playing; }

protected:
    void OnFrame() override;
    void OnDisable() override;

private:
    engine::TextLabel* Label() const;
    void Stop();

    bool playing = false;
    float elapsed = 0.0f;
    float restingSize = 0.0f;
};

}  // namespace game
