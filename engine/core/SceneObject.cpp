/*
 * Implements the scene tree: who owns an object, whether it is active, where it is in the world
 * and where it is drawn. An object sits in its parent's child list or, as a root, in its scene's
 * root list, and a move hands its unique_ptr from one list to the other. Local setters mark the
 * subtree stale, and World and WorldMatrix rebuild from the parent chain at the next read.
 * BeginStepPose and EndStepPose record poses around a fixed step, which StepBlend mixes for the
 * Drawn getters. Activation changes and new components are passed to the scene's Runtime.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name) : name(std::move(name)), scene(&scene) {}

// The shared Lifetime can outlast the object, so whoever still holds it reads alive as false.
SceneObject::~SceneObject() { life->alive = false; }

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* object = this; object; object = object->parent)
        if (!object->activeSelf) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf == active) return;
    const bool was = ActiveInHierarchy();
    activeSelf = active;
    const bool now = ActiveInHierarchy();
    // Under an inactive ancestor the effective state is false before and after, so only the flag
    // changes and the runtime is not called.
    if (was == now || destroying) return;
    Runtime& runtime = scene->OwnerRuntime();
    if (now)
        runtime.ActivateTree(*this);
    else
        runtime.DeactivateTree(*this);
}

SceneObject& SceneObject::Root() {
    SceneObject* object = this;
    while (object->parent) object = object->parent;
    return *object;
}

SceneObject* SceneObject::FindChild(std::string_view childName) const {
    for (const auto& child : children)
        if (child->name == childName) return child.get();
    return nullptr;
}

SceneObject& SceneObject::CreateChild(std::string childName) {
    auto child = std::unique_ptr<SceneObject>(new SceneObject(*scene, std::move(childName)));
    child->parent = this;
    children.push_back(std::move(child));
    return *children.back();
}

bool SceneObject::IsAncestorOf(const SceneObject& other) const {
    for (const SceneObject* object = other.parent; object; object = object->parent)
        if (object == this) return true;
    return false;
}

std::vector<SceneObject*> SceneObject::Hierarchy(Inactive inactive) {
    std::vector<SceneObject*> order;
    // Only here are the ancestors checked; further down each child's own flag is enough, because
    // everything above it is already known to be active.
    if (inactive == Inactive::Skip && !ActiveInHierarchy()) return order;
    // Iterative depth-first walk; the stack holds children in reverse so they come out in order.
    std::vector<SceneObject*> stack{this};
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        order.push_back(object);
        // With children B and C, C is pushed first, so B and its whole subtree come out before C.
        // An inactive child that is skipped takes its subtree with it.
        for (auto it = object->children.rbegin(); it != object->children.rend(); ++it)
            if (inactive == Inactive::Include || (*it)->activeSelf) stack.push_back(it->get());
    }
    return order;
}

// The caller must store the returned pointer in another list, or the object and its subtree are
// destroyed with it.
std::unique_ptr<SceneObject> SceneObject::DetachFromOwner() {
    auto& siblings = parent ? parent->children : scene->roots;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& s) { return s.get() == this; });
    // Ownership leaves the slot before the erase, which would otherwise destroy the object while
    // its own method is running.
    std::unique_ptr<SceneObject> self = std::move(*it);
    siblings.erase(it);
    parent = nullptr;
    ++self->localVersion;
    self->TransformChanged();
    return self;
}

void SceneObject::AdoptChild(std::unique_ptr<SceneObject> child) {
    child->parent = this;
    ++child->localVersion;
    child->TransformChanged();
    // A child from another scene brings its whole subtree, so the scene pointer is rewritten on
    // all of it, inactive objects included.
    if (child->scene != scene) child->SetSceneRecursive(*scene);
    children.push_back(std::move(child));
}

void SceneObject::SetSceneRecursive(Scene& newScene) {
    for (SceneObject* object : Hierarchy(Inactive::Include)) object->scene = &newScene;
}

void SceneObject::SetParent(SceneObject* newParent, bool keepWorldPose) {
    if (newParent == parent) return;
    // Refusing these targets keeps the tree free of cycles, on which the loops that climb through
    // parent would never end.
    if (newParent == this || (newParent && IsAncestorOf(*newParent))) {
        Log::Error("core", "Cannot move " + name + " under its own descendant " + newParent->name);
        return;
    }
    // World pose and activity are read before detaching, since both derive from the parent chain
    // that is about to change.
    const Vec3 worldPosition = Position();
    const Quat worldRotation = Rotation();
    const Vec3 worldScale = WorldScale();
    const bool wasActive = ActiveInHierarchy();

    std::unique_ptr<SceneObject> self = DetachFromOwner();
    if (newParent) {
        newParent->AdoptChild(std::move(self));
    } else {
        scene->roots.push_back(std::move(self));
    }

    if (keepWorldPose) {
        SetPose(worldPosition, worldRotation);
        // The scale is divided per axis: a world scale of 2 under a parent of scale 4 becomes a
        // local scale of 0.5, which World multiplies back to 2.
        const Vec3 parentScale = parent ? parent->WorldScale() : Vec3(1.0f);
        SetLocalScale(worldScale / parentScale);
    }
    // Moving under an inactive parent, or out from one, changes the effective state although
    // activeSelf stays the same, so the runtime is told here as in SetActive.
    const bool nowActive = ActiveInHierarchy();
    if (wasActive != nowActive && !destroying) {
        Runtime& runtime = scene->OwnerRuntime();
        if (nowActive)
            runtime.ActivateTree(*this);
        else
            runtime.DeactivateTree(*this);
    }
}

void SceneObject::KeepAcrossLoads() {
    // Becoming a root first, with the world pose kept, means the rest is a plain move between two
    // root lists.
    if (parent) SetParent(nullptr, true);
    Scene& persistent = scene->OwnerRuntime().PersistentScene();
    if (scene == &persistent) return;
    // Detaching comes before the scene pointer is rewritten, because it looks the object up in the
    // root list of the scene it still points to.
    std::unique_ptr<SceneObject> self = DetachFromOwner();
    self->SetSceneRecursive(persistent);
    persistent.roots.push_back(std::move(self));
}

void SceneObject::SetLocalPosition(Vec3 value) {
    localPosition = value;
    ++localVersion;
    TransformChanged();
}

void SceneObject::SetLocalRotation(Quat value) {
    // Normalised on entry, so rounding from repeated quaternion products cannot build up.
    localRotation = glm::normalize(value);
    ++localVersion;
    TransformChanged();
}

void SceneObject::SetLocalPose(Vec3 position, Quat rotation) {
    localPosition = position;
    localRotation = glm::normalize(rotation);
    ++localVersion;
    TransformChanged();
}

void SceneObject::SetLocalScale(Vec3 value) {
    localScale = value;
    ++localVersion;
    TransformChanged();
}

// The version rises at most once between two reads of the world pose: three setter calls in a row
// on an up-to-date object add one, not three.
void SceneObject::TransformChanged() {
    if (worldStale) return;  // its descendants are stale already
    worldStale = true;
    ++transformVersion;
    for (const auto& child : children) child->TransformChanged();
}

const SceneObject::WorldPose& SceneObject::World() const {
    if (!worldStale) return world;
    if (parent) {
        // Refreshing the parent first keeps the rule that an up-to-date object has only up-to-date
        // ancestors, on which the early return in TransformChanged relies.
        const WorldPose& above = parent->World();
        // For an unrotated parent at x = 10 with scale 2, a local x of 1 lands at 12.
        world.position = Vec3(parent->WorldMatrix() * Vec4(localPosition, 1.0f));
        world.rotation = above.rotation * localRotation;
        world.scale = above.scale * localScale;
    } else {
        world.position = localPosition;
        world.rotation = localRotation;
        world.scale = localScale;
    }
    worldStale = false;
    // The cached matrix still belongs to the former pose; WorldMatrix remakes it when next called.
    matrixStale = true;
    return world;
}

const Mat4& SceneObject::WorldMatrix() const {
    World();  // a pose made afresh leaves its matrix to be made
    if (matrixStale) {
        // Applied right to left: a point is scaled, then rotated, then moved.
        const Mat4 local = glm::translate(Mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) * glm::scale(Mat4(1.0f), localScale);
        world.matrix = parent ? parent->WorldMatrix() * local : local;
        matrixStale = false;
    }
    return world.matrix;
}

Mat4 SceneObject::LocalToWorld() const { return WorldMatrix(); }

Vec3 SceneObject::Position() const { return World().position; }

void SceneObject::SetPosition(Vec3 world) { SetLocalPosition(parent ? parent->InverseTransformPoint(world) : world); }

Quat SceneObject::Rotation() const { return World().rotation; }

// World rotation is parent * local, so the parent's inverse goes on the left. With the parent
// turned 90 degrees and 120 wanted about the same axis, the local rotation is 30.
void SceneObject::SetRotation(Quat world) { SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * world : world); }

void SceneObject::SetPose(Vec3 worldPosition, Quat worldRotation) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
}

Vec3 SceneObject::WorldScale() const { return World().scale; }

Vec3 SceneObject::TransformPoint(Vec3 local) const { return Vec3(WorldMatrix() * Vec4(local, 1.0f)); }

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
    return Vec3(glm::inverse(WorldMatrix()) * Vec4(world, 1.0f));
}

// --- Drawn pose between fixed steps ---------------------------------------------------------------------

void SceneObject::BeginStepPose() {
    stepPoses.startPosition = Position();
    stepPoses.startRotation = Rotation();
    stepPoses.moving = true;
    // Until EndStepPose runs, StepBlend falls back to the true pose, so a new start is never mixed
    // with the end of an earlier step.
    stepPoses.complete = false;
}

void SceneObject::EndStepPose() {
    if (!stepPoses.moving) return;
    stepPoses.endPosition = Position();
    stepPoses.endRotation = Rotation();
    // Read after Position(): the world pose is up to date now, so any later move of this object or an ancestor
    // counts up the version.
    stepPoses.endVersion = transformVersion;
    stepPoses.complete = true;
}

// Clearing moving as well makes StepBlend pass over this object and look for a mover further up.
void SceneObject::ForgetStepPoses() { stepPoses = {}; }

// The nearest mover alone decides: if its poses cannot be used, none higher up is tried. The out
// parameters are written only when the result is not nullptr.
const SceneObject* SceneObject::StepBlend(Vec3& position, Quat& rotation) const {
    const SceneObject* mover = this;
    while (mover && !mover->stepPoses.moving) mover = mover->parent;
    if (!mover) return nullptr;
    const StepPoses& poses = mover->stepPoses;
    if (!poses.complete || poses.endVersion != mover->transformVersion) return nullptr;
    // At rest, or all the way to the end: the true pose itself, not a rounded copy of it.
    const float alpha = std::clamp(Time::FixedAlpha(), 0.0f, 1.0f);
    if (alpha >= 1.0f || (poses.startPosition == poses.endPosition && poses.startRotation == poses.endRotation))
        return nullptr;
    // With start x = 2, end x = 6 and alpha 0.25, the drawn x is 3.
    position = glm::mix(poses.startPosition, poses.endPosition, alpha);
    rotation = glm::slerp(poses.startRotation, poses.endRotation, alpha);
    return mover;
}

Mat4 SceneObject::DrawnLocalToWorld() const {
    Vec3 position;
    Quat rotation;
    const SceneObject* mover = StepBlend(position, rotation);
    if (!mover) return LocalToWorld();
    // Only position and rotation are blended; the scale is the mover's present one.
    const Mat4 drawn = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation) *
                       glm::scale(Mat4(1.0f), mover->WorldScale());
    if (mover == this) return drawn;
    // Below the mover: its drawn pose times where this object sits relative to it.
    return drawn * glm::inverse(mover->LocalToWorld()) * LocalToWorld();
}

Vec3 SceneObject::DrawnPosition() const {
    Vec3 position;
    Quat rotation;
    const SceneObject* mover = StepBlend(position, rotation);
    if (!mover) return Position();
    if (mover == this) return position;
    // Column 3 of a glm transform holds its translation.
    return Vec3(DrawnLocalToWorld()[3]);
}

Quat SceneObject::DrawnRotation() const {
    Vec3 position;
    Quat rotation;
    const SceneObject* mover = StepBlend(position, rotation);
    if (!mover) return Rotation();
    if (mover == this) return rotation;
    // The rotation relative to the mover is put on the blended one: mover at 90 degrees, this
    // object at 100 and a blend of 80 give 90 about a shared axis.
    return glm::normalize(rotation * glm::inverse(mover->Rotation()) * Rotation());
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    component->owner = this;
    // The reference is taken before the move empties the pointer. Owner and list entry are both
    // set before the runtime hears of the component.
    Component& attached = *component;
    components.push_back(std::move(component));
    scene->OwnerRuntime().Enlist(attached);
}

void SceneObject::SendMessage(std::string_view message) {
    // Handlers may change the tree, so the receivers are collected first and checked for life before each call.
    std::vector<Handle<Component>> receivers;
    for (SceneObject* object : Hierarchy(Inactive::Skip))
        for (const auto& component : object->components) receivers.emplace_back(component.get());
    for (const Handle<Component>& receiver : receivers)
        if (Component* component = receiver.Get(); component && !component->destroying) component->ReceiveMessage(message);
}

}  // namespace engine
