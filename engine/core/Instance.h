#pragma once
// The static `Instance` of a scene singleton: the cached component while it lives, else the first one found
// on an active object of the current runtime's loaded scenes (and cached again). Each runtime caches its own.

#include "engine/core/Handle.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"

namespace engine {

template <class T>
class InstanceCache {
public:
    T* Get() {
        if (!Runtime::HasCurrent()) return nullptr;
        Handle<T>& cached = *cache;
        if (T* live = cached.Get()) return live;
        cached = Handle<T>(Runtime::Current().FindActiveComponent<T>());
        return cached.Get();
    }
    /// Lets a component claim the cache itself (e.g. when it is created), before any search.
    void Set(T* component) { *cache = Handle<T>(component); }

private:
    RuntimeLocal<Handle<T>> cache;
};

}  // namespace engine
