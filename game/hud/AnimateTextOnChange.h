#pragma once
// Draws the eye to a label whose text changed: plays the label's pulse, recolours the text (a highlight
// colour, or red when a number went down) and shakes the label; once the text stops changing the colour eases
// back to the label's own. Judged against the previous frame's text, so appending a space counts as a change.

#include <string>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace engine {
class TextLabel;
}

namespace game {

class LabelPulse;

class AnimateTextOnChange : public engine::Component {
public:
    bool changeColorOnChange = false;           ///< on a change the text takes `color`
    bool changeColorToRedOnLowerValue = false;  ///< a lower number turns red (and `color` is then not looked at)
    bool permanent = false;                     ///< never ease the colour back
    bool shake = false;                         ///< shake on every change
    bool shakeOnEnable = false;                 ///< shake once before the first frame
    bool shakeOnColorChange = false;            ///< shake whenever the colour differs from the last frame's
    float damageTime = 0.1f;                    ///< (s) one shake
    float shakeRange = 20.0f;  ///< (canvas units) the shake box: up to half of it either way on each axis
    engine::Color color{1.0f, 0.85f, 0.2f, 1.0f};  ///< highlight for changeColorOnChange

    /// Starts one shake; several may run at once. Each ends with the label back where it was captured.
    void Shake();

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    engine::Routine ShakeOnce();
    // A label on a canvas sits where its layout puts it, so that is the position a shake moves.
    engine::Vec3 LabelPosition() const;
    void SetLabelPosition(engine::Vec3 position);

    engine::Handle<engine::TextLabel> text;
    engine::Handle<LabelPulse> anim;
    engine::Color defColor;
    std::string oldText;
    engine::Color oldColor;
    engine::Vec3 orgPosition{0.0f};
    engine::Quat orgRotation = engine::IdentityRotation();
};

}  // namespace game
