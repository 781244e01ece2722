#pragma once
// Counts a results-panel number up from 0 to the value its label held, 1000 per second of real time (it plays
// at a time scale of 0), then tells the slide it came in with that it is done. "GetNumber" takes the goal.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TextLabel;
}

namespace game {

class CountAnimation : public engine::Component {
public:
    CountAnimation();

    std::string originalText;    ///< the label's text as laid out in the scene
    float originalValue = 0.0f;  ///< the goal
    float targetValue = 0.0f;    ///< the number shown now
    bool actNow = false;         ///< counting has started
    bool endedAnimation = false;

    /// Takes the label's number as the goal and shows "0"; reached by the "GetNumber" message. A label that
    /// holds no number is left as it is (logged) and its count-up ends at once when it starts.
    void GetNumber();
    void Count() { actNow = true; }

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    engine::TextLabel* Label();
    void Finish();

    engine::Handle<engine::TextLabel> text;
    bool noGoal = false;
};

}  // namespace game
