#pragma once
// The enabled components of one drawable kind, in the order they were enabled, so the renderer visits what it
// draws without searching the scene tree each frame. Components join in OnEnable and leave in OnDisable.
// Each runtime keeps its own lists.

#include <algorithm>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/RuntimeLocal.h"

namespace engine {

template <class T>
class EnabledList {
public:
    static void Add(T& component) { Items().emplace_back(&component); }
    static void Remove(T& component) {
        const Handle<T> self(&component);
        std::erase_if(Items(), [&](const Handle<T>& h) { return h == self || !h.Alive(); });
    }
    /// Live entries only; a destroyed component is skipped even before it left.
    template <class Visit>
    static void ForEach(Visit&& visit) {
        for (const Handle<T>& handle : Items())
            if (T* item = handle.Get()) visit(*item);
    }
    static std::size_t Count() { return Items().size(); }

private:
    static std::vector<Handle<T>>& Items() {
        static RuntimeLocal<std::vector<Handle<T>>> items;
        return *items;
    }
};

}  // namespace engine
