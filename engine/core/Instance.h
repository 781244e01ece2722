#pragma once
// The static `Instance` of a scene singleton: the cached component while it lives, else the first one found
// on an active object of the current runtime's loaded scenes (and cached again). Each runtime caches its own.

#include <cstdint>

#include "engine/core/Handle.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"

namespace engine {

template <class T>
class InstanceCache {
public:
    T* Get() {
        if (!Runtime::HasCurrent()) return nullptr;
        Runtime& runtime = Runtime::Current();
        Cached& cached = *cache;
        if (T* live = cached.component.Get()) return live;
        // A search that found nothing is not repeated until a component was added or an object became active,
        // so asking every frame for a singleton the scene does not have costs nothing.
        if (cached.missedAt == runtime.StructureVersion()) return nullptr;
        cached.component = Handle<T>(runtime.FindActiveComponent<T>());
        cached.missedAt = cached.component ? kNever : runtime.StructureVersion();
        return cached.component.Get();
    }
    /// Lets a component claim the cache itself (e.g. when it is created), before any search.
    void Set(T* component) { *cache = Cached{Handle<T>(component), kNever}; }

private:
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    struct Cached {
        Handle<T> component;
        std::uint64_t missedAt = kNever;  // the runtime's structure version at the last search that found nothing
    };
    RuntimeLocal<Cached> cache;
};

}  // namespace engine
