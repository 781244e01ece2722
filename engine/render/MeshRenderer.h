#pragma once
// Draws a shared Mesh at its object's pose with a Material of its own. Change `material.baseColor` to repaint
// (the shop's body paint); swap `mesh` to change the shape (a new wheel set).

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    explicit MeshRenderer(std::shared_ptr<const Mesh> mesh, Material material = {})
        : mesh(std::move(mesh)), material(material) {}

    std::shared_ptr<const Mesh> mesh;  ///< nullptr draws nothing
    Material material;
    bool castShadows = true;
    bool receiveShadows = true;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
