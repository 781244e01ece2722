#pragma once
// The root of a screen overlay. Widgets below it are laid out in canvas units that scale with the window:
// the reference resolution is stretched to fit the screen's height.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Widget.h"

namespace engine {

class Canvas : public Component {
public:
    Vec2 referenceResolution{1920.0f, 1080.0f};  ///< (canvas units) the layout the designer placed widgets in
    int sortOrder = 0;                           ///< higher canvases draw on top

    /// Screen pixels per canvas unit: follows the screen's height; the width follows the screen's aspect.
    float ScaleFor(Vec2 screenPixels) const;
    /// The canvas rectangle for a screen of this many pixels, in canvas units.
    UiRect RectFor(Vec2 screenPixels) const;
};

}  // namespace engine
