#pragma once
// The options screen's note under the quality levels: which level the game picked for this machine at start, and
// the scale the scene is drawn at ("auto" while the frame-time governor sets it). Read from GraphicsQuality each
// frame, as the governor may change it while the screen is open.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TextLabel;
}

namespace game {

class QualityReadout : public engine::Component {
public:
    engine::Handle<engine::TextLabel> picked;      ///< "PICKED FOR THIS MACHINE: LOW"
    engine::Handle<engine::TextLabel> resolution;  ///< "RESOLUTION: auto, 75 %"

    /// The two lines as they read now.
    static std::string PickedText();
    static std::string ResolutionText();

protected:
    void OnEnable() override { OnFrame(); }
    void OnFrame() override;
};

}  // namespace game
