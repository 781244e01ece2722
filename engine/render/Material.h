#pragma once
// How a MeshRenderer's surface looks: a base colour that tints the painted parts of its mesh (the shop sets
// a car's body paint here), a glow of its own (lamps), and how shiny it is.

#include "engine/core/Color.h"

namespace engine {

struct Material {
    Color baseColor{1.0f, 1.0f, 1.0f, 1.0f};  ///< linear RGBA; alpha below 1 draws the surface see-through
    Color emission{0.0f, 0.0f, 0.0f, 1.0f};   ///< linear RGB added after lighting, times alpha; lit lamps, signs
    float specular = 0.25f;                   ///< 0..1, strength of the sun's highlight; paint ~0.6, tarmac ~0.1
    float shininess = 32.0f;                  ///< highlight sharpness, 2..256
    bool unlit = false;                       ///< ignores lights and shadows (sky props, light bulbs)

    friend bool operator==(const Material&, const Material&) = default;
};

}  // namespace engine
