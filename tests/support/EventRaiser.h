#pragma once
// Tests only: raises another class's event, for a listener's test that would otherwise have to run the owner's
// whole sequence for each case (a race to its finish, an ad network to a full-screen ad). The game asks the
// owner instead; only this file defines the friend the owned events name for it.

#include <utility>

#include "engine/core/Event.h"

namespace engine {

struct TestEventRaiser {
    template <class OwnedEvent, class... Values>
    static void Raise(const OwnedEvent& event, Values&&... values) {
        event.Raise(std::forward<Values>(values)...);
    }
};

}  // namespace engine

namespace testing_support {

/// Raises `event` as its owner would, with `values`.
template <class OwnedEvent, class... Values>
void RaiseAsOwner(const OwnedEvent& event, Values&&... values) {
    engine::TestEventRaiser::Raise(event, std::forward<Values>(values)...);
}

}  // namespace testing_support
