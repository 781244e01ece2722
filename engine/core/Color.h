#pragma once
// A colour as the renderer and the save use it: red, green, blue and alpha, each 0..1 (linear floats).

namespace engine {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace engine
