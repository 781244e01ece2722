/*
 * Switches a component on and off, and handles its routines and named messages. SetEnabled records
 * the new value at once but calls OnEnable or OnDisable only for a created component on an active
 * object, with enableLive keeping the two calls paired. Routines are handed to the runtime,
 * reached through owner and its scene, so owner must be set first.
 */
#include "engine/core/Component.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace engine {

// Handles share this Lifetime block and keep it in memory, so they can still read the flag after
// the component is gone.
Component::~Component() { life->alive = false; }

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    if (!created || destroying || !owner->ActiveInHierarchy()) return;
    if (enabled && !enableLive) {
        // Set before the callback, so an OnEnable that disables its own component still gets the
        // matching OnDisable.
        enableLive = true;
        OnEnable();
    } else if (!enabled && enableLive) {
        enableLive = false;
        OnDisable();
    }
}

bool Component::IsActiveAndEnabled() const { return enabled && owner && owner->ActiveInHierarchy(); }

RoutineId Component::StartRoutine(Routine routine) {
    if (destroying || !owner->ActiveInHierarchy()) {
        Log::Warning("core", "A routine cannot start on the inactive object " + owner->Name());
        return {};
    }
    return owner->OwnerScene().OwnerRuntime().Routines().Start(*this, std::move(routine));
}

RoutineId Component::StartRoutine(std::string_view name) {
    // With duplicate names the first one declared wins; its factory is called anew for each start.
    for (auto& [routineName, factory] : namedRoutines)
        if (routineName == name) return StartRoutine(factory());
    Log::Error("core", "No routine named " + std::string(name) + " on " + owner->Name());
    return {};
}

void Component::StopRoutine(RoutineId id) { owner->OwnerScene().OwnerRuntime().Routines().Stop(id); }

void Component::StopAllRoutines() { owner->OwnerScene().OwnerRuntime().Routines().StopAll(*this); }

bool Component::ReceiveMessage(std::string_view name) {
    for (auto& [messageName, handler] : messageHandlers) {
        if (messageName == name) {
            handler();
            return true;
        }
    }
    return false;
}

void Component::DeclareMessage(std::string name, std::function<void()> handler) {
    messageHandlers.emplace_back(std::move(name), std::move(handler));
}

void Component::DeclareRoutine(std::string name, std::function<Routine()> factory) {
    namedRoutines.emplace_back(std::move(name), std::move(factory));
}

}  // namespace engine
