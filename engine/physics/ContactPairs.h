#pragma once
// Private to engine/physics: the pairs of colliders touching or overlapping after each step, and the enters and
// exits a step's contact points make of them, as pending events for the ContactReporter.
//
// Points are grouped by the pair of colliders (ordered by registration serial). A collision pair touches while it
// has any point; a trigger pair overlaps while it has a point with negative separation. The difference between the
// pairs of two steps gives exits and enters. A collider that is disabled or destroyed drops its pairs silently: no
// exit is reported for it.

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/physics/ContactReporter.h"
#include "engine/physics/PhysicsEvents.h"

class btManifoldPoint;
class btVector3;

namespace engine {

class ContactPairs {
public:
    /// Starts gathering a step's points, keeping the storage of the last step's.
    void BeginStep();
    /// One point Bullet keeps between `c0` (on its manifold's object 0) and `c1`. Points no report is made of are
    /// left out: a collider against itself or against a trigger riding on its own body, trigger against trigger, and
    /// a trigger's point that does not reach inside.
    void Add(Collider& c0, Collider& c1, const btManifoldPoint& point);
    /// Walks the step's pairs beside the last step's: exits for those that ended (in the last step's order, with
    /// the bodies' velocities now), enters for those that began (in this step's, with the velocities the step began
    /// with). This step's pairs are kept from here on, so a listener that disables a collider during delivery drops
    /// its pairs in time.
    void FindChanges(PendingEvents& events);
    /// Forgets the pairs of the collider with registration `serial` without an exit, as it leaves the world.
    void Drop(std::uint64_t serial);

private:
    struct PairKey {
        std::uint64_t a = 0;  // lower serial
        std::uint64_t b = 0;
        bool trigger = false;
        friend bool operator<(const PairKey& x, const PairKey& y) {
            return std::tie(x.trigger, x.a, x.b) < std::tie(y.trigger, y.a, y.b);
        }
        friend bool operator==(const PairKey& x, const PairKey& y) = default;
    };

    struct TouchingPair {
        Handle<Collider> a;
        Handle<Collider> b;
    };

    /// One contact point of a step, by the pair of colliders it belongs to.
    struct GatheredPoint {
        PairKey key;
        std::size_t order = 0;  // its place among the step's points: equal keys keep the order Bullet gave them
        Collider* a = nullptr;
        Collider* b = nullptr;
        ContactPoint contact;  // normal from b towards a; unused for a trigger pair
        friend bool operator<(const GatheredPoint& x, const GatheredPoint& y) {
            return x.key < y.key || (x.key == y.key && x.order < y.order);
        }
    };

    /// (m/s) the velocity of a body's collider at `point` as the step began; zero for scenery and trigger volumes.
    static btVector3 VelocityAt(const Collider& collider, const Vec3& point);
    /// Notes the body the collider is part of, on side a or b of the event.
    static void FillSide(PendingEvent& event, const Collider& collider, bool sideA);
    PendingEvent Exit(const PairKey& key, const TouchingPair& pair) const;
    /// The points of one pair, gathered[first, last).
    PendingEvent Enter(std::size_t first, std::size_t last) const;

    // Pairs touching or overlapping after the last step, ordered by key. FindChanges builds the next list in
    // `nextTouching` from the points in `gathered`; all three keep their storage from step to step.
    std::vector<std::pair<PairKey, TouchingPair>> touching;
    std::vector<std::pair<PairKey, TouchingPair>> nextTouching;
    std::vector<GatheredPoint> gathered;
};

}  // namespace engine
