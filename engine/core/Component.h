#pragma once
// Base of everything that gives a scene object behaviour. The runtime calls the lifecycle callbacks in this
// order: OnCreate (once, the frame after it was added, when its object is active), OnEnable, OnFirstFrame
// (once, before its first fixed step and frame), then each frame OnFixedStep (per 1/60 s step), OnFrame,
// OnLateFrame, OnGui, and on a frame that is drawn (never headless) OnBeforeDraw; OnDisable when it or its object
// goes inactive; OnDestroy when destroyed.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Runtime;

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& Object() const { return *owner; }
    const std::shared_ptr<Lifetime>& Life() const { return life; }

    /// A disabled component gets no callbacks but OnCreate and OnDestroy; its routines keep running.
    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    /// Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    /// Runs the routine at once up to its first wait; it is stopped when this component is destroyed or its
    /// object goes inactive.
    RoutineId StartRoutine(Routine routine);
    /// Starts a routine declared with DeclareRoutine; logs an error for an unknown name.
    RoutineId StartRoutine(std::string_view name);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    /// Calls this component's handler for a named message, if it declared one. True when it did.
    bool ReceiveMessage(std::string_view name);

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnFirstFrame() {}
    // The base versions of the per-frame callbacks switch themselves off after their first call, so a scene full
    // of colliders and labels costs nothing per frame. An override must therefore never call them.
    virtual void OnFixedStep() { perFrame &= ~kFixedStep; }
    virtual void OnFrame() { perFrame &= ~kFrame; }
    virtual void OnLateFrame() { perFrame &= ~kLateFrame; }
    virtual void OnGui() { perFrame &= ~kGui; }
    /// Just before a frame is drawn: work only the picture needs (posing what only shows), done once a drawn
    /// frame however many fixed steps it took, and never headless.
    virtual void OnBeforeDraw() { perFrame &= ~kDraw; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    /// A handler that SceneObject::SendMessage calls by name.
    void DeclareMessage(std::string name, std::function<void()> handler);
    /// A routine that StartRoutine(name) starts by name.
    void DeclareRoutine(std::string name, std::function<Routine()> factory);

private:
    friend class Runtime;
    friend class SceneObject;

    enum PerFrame : unsigned char { kFixedStep = 1, kFrame = 2, kLateFrame = 4, kGui = 8, kDraw = 16 };
    unsigned char perFrame = kFixedStep | kFrame | kLateFrame | kGui | kDraw;  // callbacks it still wants

    SceneObject* owner = nullptr;
    std::shared_ptr<Lifetime> life = std::make_shared<Lifetime>();
    bool enabled = true;
    bool created = false;      // OnCreate has run
    bool enableLive = false;   // OnEnable has run and OnDisable has not since
    bool started = false;      // OnFirstFrame has run
    bool destroying = false;   // OnDestroy is running or has run
    bool destroyMarked = false;
    std::vector<std::pair<std::string, std::function<void()>>> messageHandlers;
    std::vector<std::pair<std::string, std::function<Routine()>>> namedRoutines;
};

}  // namespace engine
