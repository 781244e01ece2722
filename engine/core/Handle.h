#pragma once
// Weak references between scene objects and components: a handle reads as empty once its target is destroyed.

#include <memory>

namespace engine {

/// Shared between a live object and every handle to it; the object clears `alive` when it is destroyed.
struct Lifetime {
    bool alive = true;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    /// T is SceneObject or a Component type; both expose Life().
    Handle(T* target) : ptr(target), life(target ? target->Life() : nullptr) {}
    Handle(T& target) : Handle(&target) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.Get())) {}

    /// The target, or nullptr when it was destroyed or never set.
    T* Get() const { return life && life->alive ? ptr : nullptr; }
    bool Alive() const { return Get() != nullptr; }
    explicit operator bool() const { return Alive(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    void Reset() { *this = Handle(); }

    /// Two handles are equal when they name the same target (dead handles to the same target stay equal).
    friend bool operator==(const Handle& a, const Handle& b) { return a.life == b.life; }

private:
    T* ptr = nullptr;
    std::shared_ptr<const Lifetime> life;
};

/// A handle to a component of type T if `target` is one (a checked down-cast), else empty.
template <class T, class U>
Handle<T> HandleCast(const Handle<U>& source) {
    return Handle<T>(dynamic_cast<T*>(source.Get()));
}

}  // namespace engine
