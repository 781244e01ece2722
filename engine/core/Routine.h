#pragma once
// Routines: C++20 coroutines owned by a component that wait for scaled or real seconds, the next frame,
// a condition or a nested routine, and are resumed by the runtime once per frame after the frame callbacks.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

class Component;
class RoutineScheduler;

struct RoutineId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(RoutineId, RoutineId) = default;
};

/// What a suspended routine is waiting for.
struct RoutineWait {
    enum class Kind { NextFrame, ScaledSeconds, UnscaledSeconds, Until, Child };
    Kind kind = Kind::NextFrame;
    double remaining = 0.0;        ///< (s) for the two timed kinds
    std::function<bool()> until;   ///< for Until
    RoutineId child;               ///< for Child
};

/// The return type of a routine: `Routine Fade() { co_await WaitSeconds(1); ... }`.
/// Nothing runs until a component starts it; starting runs it at once up to its first wait.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineWait wait;
        RoutineId id;
        RoutineScheduler* scheduler = nullptr;
        Handle<Component> owner;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using CoroutineHandle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle) handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle) handle.destroy();
    }

    CoroutineHandle Release() { return std::exchange(handle, {}); }

    /// `co_await Child();` runs Child as a routine of the same owner and continues when it has ended.
    struct ChildAwaiter;
    ChildAwaiter operator co_await() &&;

private:
    explicit Routine(CoroutineHandle h) : handle(h) {}
    CoroutineHandle handle;
};

struct Routine::ChildAwaiter {
    Routine child;
    RoutineId childId;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(CoroutineHandle parent);
    void await_resume() const noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this), {}}; }

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoroutineHandle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits this many seconds of scaled time; stands still while the time scale is 0. 0 waits for the next frame.
inline detail::WaitAwaiter WaitSeconds(double seconds) {
    return {RoutineWait{RoutineWait::Kind::ScaledSeconds, seconds, {}, {}}};
}
/// Waits this many real seconds, whatever the time scale.
inline detail::WaitAwaiter WaitUnscaledSeconds(double seconds) {
    return {RoutineWait{RoutineWait::Kind::UnscaledSeconds, seconds, {}, {}}};
}
/// Waits until the routine phase of the next frame.
inline detail::WaitAwaiter NextFrame() { return {RoutineWait{RoutineWait::Kind::NextFrame, 0.0, {}, {}}}; }
/// Checks the condition once per frame from the next frame on and continues when it holds.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {RoutineWait{RoutineWait::Kind::Until, 0.0, std::move(condition), {}}};
}

/// Runs the routines of the current runtime. Owned by the runtime; components reach it through their own
/// StartRoutine and StopAllRoutines.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    /// Adopts the routine and runs it up to its first wait. The id stays valid to ask IsRunning.
    RoutineId Start(Component& owner, Routine routine);
    bool IsRunning(RoutineId id) const;
    void Stop(RoutineId id);
    void StopAll(const Component& owner);
    std::size_t RunningCount() const;

    /// Resumes every routine whose wait is over; routines that suspended during this frame wait at least
    /// until the next one. Called once per frame by the runtime.
    void ResumeDue(float scaledDelta, float unscaledDelta);

private:
    friend struct Routine::ChildAwaiter;
    struct Entry {
        RoutineId id;
        Routine::CoroutineHandle handle;
        Handle<Component> owner;
        const Component* ownerAddress = nullptr;
        RoutineId parent;
        std::int64_t suspendedFrame = 0;
        bool running = false;
        bool stopRequested = false;
    };

    RoutineId Adopt(Component& owner, Routine routine, RoutineId parent);
    Entry* Find(RoutineId id) const;
    void Resume(Entry& entry);
    void Finish(Entry& entry);
    bool IsDue(Entry& entry, float scaledDelta, float unscaledDelta);

    std::vector<std::unique_ptr<Entry>> entries;
    std::uint64_t nextId = 1;
};

}  // namespace engine
