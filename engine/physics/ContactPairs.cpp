/*
 * Turns the contact points of one physics step into enter and exit events by comparing them with
 * the pairs that touched after the step before. A step runs BeginStep, then Add for its points,
 * then FindChanges, which sorts the points so that each pair forms one run and walks these runs
 * beside the kept list. Both sequences must stay sorted by the same key, or the walk would miss
 * matches and report false changes. Drop edits the kept list between walks.
 */
#include "engine/physics/ContactPairs.h"

#include <algorithm>

#include "engine/physics/PhysicsRecords.h"

namespace engine {

btVector3 ContactPairs::VelocityAt(const Collider& collider, const Vec3& point) {
    using Role = Collider::State::Role;
    const Collider::State& s = *collider.state;
    // A trigger can have a body too, so the role is tested as well: only a Child collider moves
    // with its body here.
    if (s.role != Role::Child || !s.body) return btVector3(0, 0, 0);
    const RigidBody::State& body = *s.body->state;
    // Velocity of a point on a rigid body: linear plus angular cross the arm from the centre of
    // mass. It uses the values recorded for the step, since the solver may already have changed
    // the live ones.
    return body.stepLinear + body.stepAngular.cross(ToBullet(point) - body.stepCenter);
}

void ContactPairs::FillSide(PendingEvent& event, const Collider& collider, bool sideA) {
    using Role = Collider::State::Role;
    const Collider::State& s = *collider.state;
    RigidBody* body = s.role == Role::Child ? s.body : nullptr;
    (sideA ? event.bodyA : event.bodyB) = body;
    (sideA ? event.hadBodyA : event.hadBodyB) = body != nullptr;
    if (sideA) event.aIsTrigger = s.role == Role::Trigger;
}

void ContactPairs::BeginStep() { gathered.clear(); }

void ContactPairs::Add(Collider& c0, Collider& c1, const btManifoldPoint& point) {
    using Role = Collider::State::Role;
    if (&c0 == &c1) return;
    const Collider::State& s0 = *c0.state;
    const Collider::State& s1 = *c1.state;
    if (s0.body && s0.body == s1.body) return;  // a body's trigger against its own colliders
    const bool trigger = s0.role == Role::Trigger || s1.role == Role::Trigger;
    if (s0.role == Role::Trigger && s1.role == Role::Trigger) return;
    if (trigger && point.getDistance() >= 0.0f) return;
    // The lower serial becomes side a, whichever way round the points arrive: serials 7 and 3 give
    // the key {3, 7} with c1 as a, so the pair matches itself from step to step.
    const bool swap = s1.serial < s0.serial;
    GatheredPoint& gatheredPoint = gathered.emplace_back();
    gatheredPoint.key = {swap ? s1.serial : s0.serial, swap ? s0.serial : s1.serial, trigger};
    // std::sort is not stable, so this number breaks ties between points of the same pair.
    gatheredPoint.order = gathered.size();
    gatheredPoint.a = swap ? &c1 : &c0;
    gatheredPoint.b = swap ? &c0 : &c1;
    if (!trigger) {
        // Bullet's normal points from object 1 towards object 0.
        const btVector3 normal = swap ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
        const btVector3 at = (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f;
        gatheredPoint.contact = {FromBullet(at), FromBullet(normal), point.getDistance()};
    }
}

PendingEvent ContactPairs::Exit(const PairKey& key, const TouchingPair& pair) const {
    PendingEvent event;
    event.kind = key.trigger ? PendingEventKind::TriggerExit : PendingEventKind::CollisionExit;
    event.a = pair.a;
    event.b = pair.b;
    // A collider destroyed since the last step leaves its side without a body.
    if (Collider* a = pair.a.Get()) FillSide(event, *a, true);
    if (Collider* b = pair.b.Get()) FillSide(event, *b, false);
    if (!key.trigger && pair.a && pair.b) {
        const auto current = [&](RigidBody* body) {
            return body && body->Native() ? FromBullet(body->Native()->getLinearVelocity()) : Vec3(0.0f);
        };
        event.relativeVelocity = current(event.bodyA.Get()) - current(event.bodyB.Get());
    }
    return event;
}

// The last point names the pair's colliders, as every one does.
PendingEvent ContactPairs::Enter(std::size_t first, std::size_t last) const {
    const GatheredPoint& pair = gathered[last - 1];
    PendingEvent event;
    event.kind = pair.key.trigger ? PendingEventKind::TriggerEnter : PendingEventKind::CollisionEnter;
    event.a = pair.a;
    event.b = pair.b;
    FillSide(event, *pair.a, true);
    FillSide(event, *pair.b, false);
    if (!pair.key.trigger) {
        for (std::size_t i = first; i < last; ++i) event.contacts.push_back(gathered[i].contact);
        // Deepest point first, as penetration is a negative separation: -0.02 comes before 0.01.
        // The front point then sets where the relative velocity is measured.
        std::stable_sort(event.contacts.begin(), event.contacts.end(),
                         [](const ContactPoint& x, const ContactPoint& y) { return x.separation < y.separation; });
        const Vec3 at = event.contacts.front().point;
        event.relativeVelocity = FromBullet(VelocityAt(*pair.a, at) - VelocityAt(*pair.b, at));
    }
    return event;
}

void ContactPairs::FindChanges(PendingEvents& events) {
    std::sort(gathered.begin(), gathered.end());  // by pair, each pair's points in Bullet's order

    // Both lists are ordered by pair, so one walk through them finds the pairs that ended and those that began.
    nextTouching.clear();
    std::size_t old = 0;
    for (std::size_t first = 0; first < gathered.size();) {
        const PairKey& key = gathered[first].key;
        std::size_t last = first + 1;
        while (last < gathered.size() && gathered[last].key == key) ++last;
        // Kept pairs that sort before this key have no points left. With P, R kept and Q, R
        // gathered, P exits at Q, Q enters, and R matches and carries over silently.
        for (; old < touching.size() && touching[old].first < key; ++old)
            events.exits.push_back(Exit(touching[old].first, touching[old].second));
        if (old < touching.size() && touching[old].first == key) {
            nextTouching.push_back(std::move(touching[old++]));
        } else {
            nextTouching.emplace_back(key, TouchingPair{gathered[last - 1].a, gathered[last - 1].b});
            events.enters.push_back(Enter(first, last));
        }
        first = last;
    }
    for (; old < touching.size(); ++old) events.exits.push_back(Exit(touching[old].first, touching[old].second));
    std::swap(touching, nextTouching);
}

void ContactPairs::Drop(std::uint64_t serial) {
    // Erasing keeps the remaining pairs in order, as the next walk needs.
    std::erase_if(touching, [serial](const auto& entry) { return entry.first.a == serial || entry.first.b == serial; });
}

}  // namespace engine
