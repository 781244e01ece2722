/*
 * Derives scale from height alone: 3840x2160 pixels over 1080 units give scale 2 and a 1920x1080
 * rectangle; zero height gives 1.
 */
#include "engine/ui/Canvas.h"

namespace engine {

float Canvas::ScaleFor(Vec2 screenPixels) const {
    return screenPixels.y > 0.0f ? screenPixels.y / referenceResolution.y : 1.0f;
}

UiRect Canvas::RectFor(Vec2 screenPixels) const {
    const float scale = ScaleFor(screenPixels);
    return UiRect{{0.0f, 0.0f}, screenPixels / scale};
}

}  // namespace engine
