#pragma once
// Measures of a built mesh that the mesh tests share.

#include <cstddef>

#include <glm/geometric.hpp>

#include "engine/render/Mesh.h"

namespace testing_support {

/// Enclosed volume by the divergence theorem: positive when every face is wound to face outwards.
inline float SignedVolume(const engine::Mesh& mesh) {
    const auto& v = mesh.Vertices();
    const auto& i = mesh.Indices();
    double volume = 0.0;
    for (std::size_t t = 0; t + 2 < i.size(); t += 3)
        volume += glm::dot(v[i[t]].position, glm::cross(v[i[t + 1]].position, v[i[t + 2]].position));
    return static_cast<float>(volume / 6.0);
}

}  // namespace testing_support
