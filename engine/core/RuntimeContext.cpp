#include "engine/core/RuntimeContext.h"

#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
constinit std::atomic<int> slotsTaken{0};
}

int RuntimeContext::NewSlot() {
    const int slot = slotsTaken.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kMaxSlots) {
        std::fprintf(stderr, "More than %d runtime-local slots declared; raise RuntimeContext::kMaxSlots\n", kMaxSlots);
        std::abort();
    }
    return slot;
}

void RuntimeContext::Clear() {
    // A value's destructor may reach another slot (a closing save logs, say), even one not made yet; that
    // one is made and then destroyed in a later round.
    while (true) {
        int slot;
        {
            std::lock_guard lock(making);
            if (order.empty()) return;
            slot = order.back();
            order.pop_back();
        }
        std::unique_ptr<SlotBase> value(slots[static_cast<std::size_t>(slot)].exchange(nullptr));
        value.reset();
    }
}

}  // namespace engine
