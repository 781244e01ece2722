/*
 * Builds a scene's list of owned root objects and answers searches by walking it, from the roots
 * alone or down through each root's hierarchy.
 */
#include "engine/core/Scene.h"

namespace engine {

Scene::Scene(Runtime& runtime, int buildIndex, std::string name)
    : runtime(runtime), buildIndex(buildIndex), name(std::move(name)) {}

Scene::~Scene() = default;

SceneObject& Scene::CreateObject(std::string objectName) {
    // The vector holds pointers, so the returned reference survives its regrowth.
    roots.push_back(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(objectName))));
    return *roots.back();
}

SceneObject* Scene::FindRoot(std::string_view rootName) const {
    for (const auto& root : roots)
        if (root->Name() == rootName) return root.get();
    return nullptr;
}

std::vector<SceneObject*> Scene::Objects(Inactive inactive) const {
    // A snapshot of non-owning pointers: objects created later are missing from it.
    std::vector<SceneObject*> all;
    for (const auto& root : roots)
        for (SceneObject* object : root->Hierarchy(inactive)) all.push_back(object);
    return all;
}

}  // namespace engine
