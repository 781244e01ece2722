#pragma once
// A multicast event. The handler list is immutable and swapped in with compare-and-swap, so a list is never
// half-updated and a raise calls exactly the handlers that were subscribed when it began. OwnedEvent is the one a
// class declares for others to subscribe to: only that class raises it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

/// Identity of one subscription; removing by it removes exactly that handler.
struct HandlerId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(HandlerId, HandlerId) = default;
};

namespace detail {
/// What a Connection needs to unsubscribe, whatever the event's argument types.
class EventCore {
public:
    virtual ~EventCore() = default;
    virtual bool Remove(HandlerId id) = 0;
};
}  // namespace detail

/// Removes its handler when destroyed or disconnected; safe if the event is gone first.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventCore> event, HandlerId id) : event(std::move(event)), id(id) {}
    Connection(Connection&& other) noexcept { *this = std::move(other); }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            event = std::move(other.event);
            id = std::exchange(other.id, HandlerId{});
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    void Disconnect() {
        if (auto live = event.lock(); live && id) live->Remove(id);
        event.reset();
        id = {};
    }
    bool Connected() const { return id && !event.expired(); }

private:
    std::weak_ptr<detail::EventCore> event;
    HandlerId id;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : core(std::make_shared<Core>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Subscribes; handlers run in the order they were added.
    HandlerId Add(Handler handler) { return core->Add(std::move(handler)); }
    /// Unsubscribes the handler added with that id; false if it was not subscribed.
    bool Remove(HandlerId id) { return core->Remove(id); }
    /// Unsubscribes every handler, whoever added it.
    void RemoveAll() { core->RemoveAll(); }
    /// Subscribes for as long as the returned connection lives.
    [[nodiscard]] Connection Connect(Handler handler) { return Connection(core, Add(std::move(handler))); }

    bool HasHandlers() const { return !core->Snapshot()->empty(); }
    std::size_t HandlerCount() const { return core->Snapshot()->size(); }

    /// Calls every handler subscribed when the raise began, even if one of them unsubscribes another.
    void Raise(Args... args) const {
        const auto list = core->Snapshot();
        for (const Entry& entry : *list) entry.handler(args...);
    }
    void operator()(Args... args) const { Raise(args...); }

private:
    struct Entry {
        HandlerId id;
        Handler handler;
    };
    using List = std::vector<Entry>;

    class Core final : public detail::EventCore {
    public:
        std::shared_ptr<const List> Snapshot() const { return list.load(std::memory_order_acquire); }

        HandlerId Add(Handler handler) {
            const HandlerId id{nextId.fetch_add(1, std::memory_order_relaxed)};
            Update([&](List& entries) {
                entries.push_back({id, handler});
                return true;
            });
            return id;
        }

        bool Remove(HandlerId id) override {
            return Update([&](List& entries) {
                for (auto it = entries.begin(); it != entries.end(); ++it) {
                    if (it->id == id) {
                        entries.erase(it);
                        return true;
                    }
                }
                return false;
            });
        }

        void RemoveAll() { list.store(std::make_shared<const List>(), std::memory_order_release); }

    private:
        // Copy, change, and publish the copy only if nobody published another list meanwhile.
        template <class Change>
        bool Update(Change change) {
            auto current = list.load(std::memory_order_acquire);
            while (true) {
                auto next = std::make_shared<List>(*current);
                if (!change(*next)) return false;
                std::shared_ptr<const List> published = std::move(next);
                if (list.compare_exchange_weak(current, published, std::memory_order_acq_rel)) return true;
            }
        }

        std::atomic<std::shared_ptr<const List>> list{std::make_shared<const List>()};
        std::atomic<std::uint64_t> nextId{1};
    };

    std::shared_ptr<Core> core;
};

/// Defined only by the tests (tests/support/EventRaiser.h): raises an owned event from outside its owner, for a
/// listener's test that would otherwise run the owner's whole sequence.
struct TestEventRaiser;

/// An event a class announces and everyone else subscribes to: subscribing is public, raising is Owner's alone,
/// so no other class can announce what Owner did; it asks Owner instead.
template <class Owner, class... Args>
class OwnedEvent {
public:
    using Handler = typename Event<Args...>::Handler;

    HandlerId Add(Handler handler) { return event.Add(std::move(handler)); }
    bool Remove(HandlerId id) { return event.Remove(id); }
    [[nodiscard]] Connection Connect(Handler handler) { return event.Connect(std::move(handler)); }
    bool HasHandlers() const { return event.HasHandlers(); }
    std::size_t HandlerCount() const { return event.HandlerCount(); }

private:
    friend Owner;
    friend struct TestEventRaiser;
    void Raise(Args... args) const { event.Raise(args...); }

    Event<Args...> event;
};

}  // namespace engine
