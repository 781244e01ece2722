#pragma once
// Everything one runtime owns besides its scenes: the clock, the random generator, the layer names, the
// loaded resources, the save, the systems' lookups and the state of the layers above the engine. Each piece
// lives in a slot of its own, made on first use and destroyed with the runtime (latest first), so two
// runtimes in one process share nothing. Code reaches its slot through a RuntimeLocal (RuntimeLocal.h).

#include <array>
#include <atomic>
#include <cassert>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class RuntimeContext {
public:
    /// Slots a process may declare; each RuntimeLocal object takes one for good.
    static constexpr int kMaxSlots = 256;

    RuntimeContext() = default;
    RuntimeContext(const RuntimeContext&) = delete;
    RuntimeContext& operator=(const RuntimeContext&) = delete;
    ~RuntimeContext() { Clear(); }

    /// A new slot number, taken once by every RuntimeLocal when it is constructed.
    static int NewSlot();

    /// This runtime's value of the slot, default-constructed on first use. Safe from a loading thread.
    template <class T>
    T& Local(int slot) {
        assert(slot >= 0 && slot < kMaxSlots && "more runtime-local slots than RuntimeContext::kMaxSlots");
        if (SlotBase* held = slots[static_cast<std::size_t>(slot)].load(std::memory_order_acquire))
            return static_cast<Holder<T>*>(held)->value;
        return Make<T>(slot);
    }

    /// Destroys every slot's value, the latest made first; a slot used again afterwards starts afresh.
    void Clear();

private:
    struct SlotBase {
        virtual ~SlotBase() = default;
    };
    template <class T>
    struct Holder final : SlotBase {
        T value{};
    };

    template <class T>
    T& Make(int slot) {
        std::lock_guard lock(making);
        auto& cell = slots[static_cast<std::size_t>(slot)];
        if (SlotBase* held = cell.load(std::memory_order_acquire)) return static_cast<Holder<T>*>(held)->value;
        auto made = std::make_unique<Holder<T>>();
        T& value = made->value;
        order.push_back(slot);
        cell.store(made.release(), std::memory_order_release);
        return value;
    }

    std::array<std::atomic<SlotBase*>, kMaxSlots> slots{};
    std::vector<int> order;  // slots in the order their values were made
    std::recursive_mutex making;
};

}  // namespace engine
