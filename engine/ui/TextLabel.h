#pragma once
// A line or block of text drawn in the widget's rectangle.

#include <string>

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

class TextLabel : public Component {
public:
    std::string text;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float fontSize = 32.0f;  ///< (canvas units) height of a line
    TextAlign align = TextAlign::Center;
    /// Takes the pointer like an image does; captions over a button usually leave it on, the press reaches the
    /// button through the hierarchy.
    bool raycastTarget = true;
};

}  // namespace engine
