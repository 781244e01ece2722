#pragma once
// A node of a scene: name, tag, layer, active flag, a transform relative to its parent, children and
// components. Its scene owns it (through its parent, if it has one); everyone else holds a Handle.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Scene;
class Runtime;

/// Whether a search of the children also looks into inactive objects.
enum class Inactive { Skip, Include };

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string value) { tag = std::move(value); }
    bool HasTag(std::string_view value) const { return tag == value; }
    int Layer() const { return layer; }
    void SetLayer(int value) { layer = value; }
    const std::shared_ptr<Lifetime>& Life() const { return life; }

    // --- Activation ---------------------------------------------------------------------------------
    bool ActiveSelf() const { return activeSelf; }
    /// Active and every ancestor active.
    bool ActiveInHierarchy() const;
    /// Runs OnEnable or OnDisable on the components that change state, parents before children.
    void SetActive(bool active);

    // --- Hierarchy ----------------------------------------------------------------------------------
    SceneObject* Parent() const { return parent; }
    SceneObject& Root();
    Scene& OwnerScene() const { return *scene; }
    std::size_t ChildCount() const { return children.size(); }
    SceneObject& Child(std::size_t index) const { return *children.at(index); }
    /// The first direct child of that name, or nullptr.
    SceneObject* FindChild(std::string_view childName) const;
    /// A new child object; its components start on the next frame.
    SceneObject& CreateChild(std::string childName);
    /// Moves under newParent (nullptr: a root of the same scene). With keepWorldPose the object stays where
    /// it is in the world; without, its local pose is kept and it moves with its new parent.
    void SetParent(SceneObject* newParent, bool keepWorldPose = true);
    bool IsAncestorOf(const SceneObject& other) const;
    /// This object and all below it, depth-first, parents before children, children in order.
    std::vector<SceneObject*> Hierarchy(Inactive inactive = Inactive::Include);

    /// Keeps this object and its children when another scene is loaded (it becomes a root if it is not).
    void KeepAcrossLoads();

    // --- Transform ----------------------------------------------------------------------------------
    Vec3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(Vec3 value);
    Quat LocalRotation() const { return localRotation; }
    void SetLocalRotation(Quat value);
    Vec3 LocalScale() const { return localScale; }
    void SetLocalScale(Vec3 value);
    /// SetLocalPosition and SetLocalRotation as one change (a wheel posed every step).
    void SetLocalPose(Vec3 position, Quat rotation);

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    void SetPose(Vec3 worldPosition, Quat worldRotation);
    /// Scale in the world, ignoring any shear from rotated non-uniform parents.
    Vec3 WorldScale() const;
    Mat4 LocalToWorld() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 Forward() const { return Rotation() * kForward; }
    Vec3 Right() const { return Rotation() * kRight; }
    Vec3 Up() const { return Rotation() * kUp; }
    /// Changes whenever this object's world pose may have changed (its own, a parent's, or a reparenting), so
    /// systems that mirror poses (physics, rendering) can skip objects that stayed where they were.
    std::uint64_t TransformVersion() const { return transformVersion; }
    /// Changes whenever this object's own local position, rotation or scale is set, or it gets another parent; not
    /// when an ancestor moves. Where something sits relative to an ancestor holds while these stay the same
    /// on the way up to it.
    std::uint64_t LocalVersion() const { return localVersion; }

    // --- Drawn pose between fixed steps -------------------------------------------------------------
    // The fixed step moves dynamic rigid bodies 60 times a second, while frames come as often as the display
    // wants (144 Hz) or less. Such an object keeps its world pose from the start and from the end of the last
    // step, and is drawn blended between the two by Time::FixedAlpha: one step behind, but moving on every frame
    // instead of in 1/60 s jumps. Only what draws or aims a view reads the drawn pose (the renderer, a camera
    // that follows a car); gameplay and physics read the true pose above, which the blend never changes.

    /// For the physics world, around each step that simulates this object: the pose it starts from, and the
    /// pose it reached. Forget: the fixed step no longer moves it (disabled, or kinematic).
    void BeginStepPose();
    void EndStepPose();
    void ForgetStepPoses();
    /// Where to draw it: carried along with the nearest object at or above it that has step poses, blended
    /// between those; the true pose when there is no such object, or when code moved it since its last step
    /// (a teleport shows at once).
    Mat4 DrawnLocalToWorld() const;
    Vec3 DrawnPosition() const;
    Quat DrawnRotation() const;

    // --- Components ---------------------------------------------------------------------------------
    /// Adds a component; its OnCreate runs at the start of the next frame (or of this one, during a scene load).
    template <class T, class... Args>
        requires std::is_base_of_v<Component, T>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        Attach(std::move(component));
        return added;
    }

    template <class T>
    T* FindComponent() const {
        for (const auto& component : components)
            if (auto* match = dynamic_cast<T*>(component.get()); match && !component->destroying) return match;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindComponents() const {
        std::vector<T*> found;
        for (const auto& component : components)
            if (auto* match = dynamic_cast<T*>(component.get()); match && !component->destroying) found.push_back(match);
        return found;
    }
    /// Searches this object, then its children depth-first.
    template <class T>
    T* FindComponentInChildren(Inactive inactive = Inactive::Skip) {
        for (SceneObject* object : Hierarchy(inactive))
            if (T* match = object->FindComponent<T>()) return match;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindComponentsInChildren(Inactive inactive = Inactive::Skip) {
        std::vector<T*> found;
        for (SceneObject* object : Hierarchy(inactive))
            for (T* match : object->FindComponents<T>()) found.push_back(match);
        return found;
    }
    /// Searches this object, then its parent, and so on up to the root.
    template <class T>
    T* FindComponentInAncestors() const {
        for (const SceneObject* object = this; object; object = object->parent)
            if (T* match = object->FindComponent<T>()) return match;
        return nullptr;
    }
    std::size_t ComponentCount() const { return components.size(); }

    /// Calls the handler of that name on every component of the active objects of this tree that declares one.
    void SendMessage(std::string_view message);

private:
    friend class Scene;
    friend class Runtime;
    SceneObject(Scene& scene, std::string name);

    void Attach(std::unique_ptr<Component> component);
    /// Marks this object's and its descendants' cached world poses stale.
    void TransformChanged();
    void SetSceneRecursive(Scene& newScene);
    std::unique_ptr<SceneObject> DetachFromOwner();
    void AdoptChild(std::unique_ptr<SceneObject> child);

    // The transform comes first, packed together: the parent, the local pose, the staleness flags and the versions
    // share the first cache line, which the physics world and the wheels touch every step.
    SceneObject* parent = nullptr;
    Vec3 localPosition{0.0f};
    Quat localRotation = IdentityRotation();
    Vec3 localScale{1.0f};
    mutable bool worldStale = true;
    mutable bool matrixStale = true;  // world.matrix is not yet made for the present pose
    bool activeSelf = true;
    std::uint64_t transformVersion = 0;
    std::uint64_t localVersion = 0;
    std::vector<std::unique_ptr<SceneObject>> children;

    // The world pose, computed when asked for and kept until this object or an ancestor moves. A stale object's
    // descendants are always stale too, which lets TransformChanged stop early. The matrix is made only once
    // someone asks for it (drawing, points, children): a moving car's own pose needs none.
    struct WorldPose {
        Vec3 position{0.0f};
        Quat rotation = IdentityRotation();
        Vec3 scale{1.0f};
        Mat4 matrix{1.0f};
    };
    /// The pose, its matrix left aside.
    const WorldPose& World() const;
    const Mat4& WorldMatrix() const;
    mutable WorldPose world;

    // The world poses of the last fixed step (see Drawn*). The flags come first: the renderer asks every drawn
    // object whether it moves, and most do not.
    struct StepPoses {
        bool moving = false;           // the fixed step moves this object
        bool complete = false;         // start and end belong to the same, finished step
        std::uint64_t endVersion = 0;  // transformVersion when the end was recorded
        Vec3 startPosition{0.0f};
        Quat startRotation = IdentityRotation();
        Vec3 endPosition{0.0f};
        Quat endRotation = IdentityRotation();
    };
    StepPoses stepPoses;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool destroying = false;
    bool destroyMarked = false;
    std::shared_ptr<Lifetime> life = std::make_shared<Lifetime>();
    Scene* scene = nullptr;
    std::vector<std::unique_ptr<Component>> components;
    /// The object whose step poses place this one this frame (itself or an ancestor), or nullptr to draw the true
    /// pose; with it, that object's blended world pose.
    const SceneObject* StepBlend(Vec3& position, Quat& rotation) const;
};

}  // namespace engine
