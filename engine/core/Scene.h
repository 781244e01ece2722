#pragma once
// A loaded scene: its build index, its name and the root objects it owns.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

class Runtime;

class Scene {
public:
    Scene(Runtime& runtime, int buildIndex, std::string name);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    int BuildIndex() const { return buildIndex; }
    const std::string& Name() const { return name; }
    Runtime& OwnerRuntime() const { return runtime; }

    /// A new root object; its components start on the next frame (during a load: in the same frame).
    SceneObject& CreateObject(std::string objectName);
    std::size_t RootCount() const { return roots.size(); }
    SceneObject& Root(std::size_t index) const { return *roots.at(index); }
    /// The first root of that name, or nullptr.
    SceneObject* FindRoot(std::string_view rootName) const;
    /// Every object, roots in order, each depth-first.
    std::vector<SceneObject*> Objects(Inactive inactive = Inactive::Include) const;

    /// The first component of type T on an object that is active in the hierarchy, in hierarchy order.
    template <class T>
    T* FindActiveComponent() const {
        for (SceneObject* object : Objects(Inactive::Skip))
            if (T* match = object->FindComponent<T>()) return match;
        return nullptr;
    }

private:
    friend class SceneObject;
    friend class Runtime;

    Runtime& runtime;
    int buildIndex;
    std::string name;
    std::vector<std::unique_ptr<SceneObject>> roots;
};

}  // namespace engine
