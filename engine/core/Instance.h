#pragma once
// The static `Instance` of a scene singleton: the cached component while it lives, else the first one found
// on an active object of the loaded scenes (and cached again).

#include "engine/core/Handle.h"
#include "engine/core/Runtime.h"

namespace engine {

template <class T>
class InstanceCache {
public:
    T* Get() {
        if (T* live = cached.Get()) return live;
        cached = Runtime::HasCurrent() ? Handle<T>(Runtime::Current().FindActiveComponent<T>()) : Handle<T>();
        return cached.Get();
    }
    /// Lets a component claim the cache itself (e.g. when it is created), before any search.
    void Set(T* component) { cached = Handle<T>(component); }

private:
    Handle<T> cached;
};

}  // namespace engine
