#pragma once
// Process-wide names for per-runtime state. A RuntimeLocal<T> declared once (a static member, a variable in
// a source file) reaches the current runtime's own T, made on first use and destroyed with that runtime, so
// a facade such as a static event or a store's static calls keeps its shape while two runtimes stay apart.

#include <utility>

#include "engine/core/Event.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeContext.h"

namespace engine {

template <class T>
class RuntimeLocal {
public:
    RuntimeLocal() : slot(RuntimeContext::NewSlot()) {}
    RuntimeLocal(const RuntimeLocal&) = delete;
    RuntimeLocal& operator=(const RuntimeLocal&) = delete;

    /// The current runtime's value; there must be a current runtime.
    T& Get() const { return In(Runtime::Current()); }
    T& operator*() const { return Get(); }
    T* operator->() const { return &Get(); }
    /// One runtime's value, current or not.
    T& In(Runtime& runtime) const { return runtime.Context().template Local<T>(slot); }

private:
    int slot;
};

/// A static multicast event whose handlers belong to the current runtime: each runtime raises to its own. As with
/// OwnedEvent, anyone subscribes and only Owner, the class that declares it, raises it.
template <class Owner, class... Args>
class RuntimeEvent {
public:
    using Handler = typename Event<Args...>::Handler;

    HandlerId Add(Handler handler) { return event->Add(std::move(handler)); }
    bool Remove(HandlerId id) { return event->Remove(id); }
    [[nodiscard]] Connection Connect(Handler handler) { return event->Connect(std::move(handler)); }
    bool HasHandlers() const { return event->HasHandlers(); }
    std::size_t HandlerCount() const { return event->HandlerCount(); }

private:
    friend Owner;
    friend struct TestEventRaiser;
    void Raise(Args... args) const { event->Raise(args...); }

    RuntimeLocal<Event<Args...>> event;
};

}  // namespace engine
