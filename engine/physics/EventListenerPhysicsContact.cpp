/*
 * Turns contact events from the dispatcher into calls of typed callbacks. A listener registers
 * under the contact event's name; when such an event arrives, onEvent picks the callback by the
 * contact's phase and asks the virtual hitTest whether the pair concerns this listener. The
 * variants for bodies, shapes and groups filter by overriding that test. For begin and pre-solve
 * the answer goes back through the contact's _result.
 */
#include "physics/EventListenerPhysicsContact.h"

#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsShape.h"

#include <new>

namespace kite {

namespace {

// The two-phase creation shared by the create methods, null when the allocation or init fails. A
// failed listener is deleted directly, as it is not in the autorelease pool yet; a good one is
// autoreleased, so a caller that keeps it must see that it is retained.
template <typename T>
T* newListener()
{
    T* listener = new (std::nothrow) T;
    if (!listener) {
        return nullptr;
    }
    if (!listener->init()) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

} // namespace

EventListenerPhysicsContact* EventListenerPhysicsContact::create()
{
    return newListener<EventListenerPhysicsContact>();
}

bool EventListenerPhysicsContact::init()
{
    // The lambda holds this, so a clone is built through create and gets a lambda of its own
    // rather than a copy of this one.
    return EventListenerCustom::init(PhysicsContact::EVENT_NAME, [this](EventCustom* event) { onEvent(event); });
}

bool EventListenerPhysicsContact::checkAvailable()
{
    return onContactBegin || onContactPreSolve || onContactPostSolve || onContactSeparate;
}

bool EventListenerPhysicsContact::hitTest(PhysicsShape*, PhysicsShape*)
{
    return true;
}

// The filter is not part of this: the subclasses' clone methods pass bodies, shapes or group
// through their own create.
void EventListenerPhysicsContact::copyCallbacksInto(EventListenerPhysicsContact& other) const
{
    other.onContactBegin = onContactBegin;
    other.onContactPreSolve = onContactPreSolve;
    other.onContactPostSolve = onContactPostSolve;
    other.onContactSeparate = onContactSeparate;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::clone()
{
    EventListenerPhysicsContact* copy = create();
    if (copy) {
        copyCallbacksInto(*copy);
    }
    return copy;
}

void EventListenerPhysicsContact::onEvent(EventCustom* event)
{
    // An event of another type sent under the same name gives null here and is ignored.
    auto* contact = dynamic_cast<PhysicsContact*>(event);
    if (!contact) {
        return;
    }
    PhysicsShape* a = contact->getShapeA();
    PhysicsShape* b = contact->getShapeB();
    // Each callback runs through a copy: it may clear or replace itself.
    switch (contact->getEventCode()) {
    case PhysicsContact::EventCode::BEGIN: {
        bool answer = true;
        if (onContactBegin && hitTest(a, b)) {
            const auto callback = onContactBegin;
            // Done before the callback, which may read the data, and skipped when no callback will
            // run.
            contact->generateContactData();
            answer = callback(*contact);
        }
        // Written also when no callback ran: true then replaces the answer of a listener called
        // earlier.
        contact->_result = answer;
        break;
    }
    case PhysicsContact::EventCode::PRESOLVE: {
        bool answer = true;
        if (onContactPreSolve && hitTest(a, b)) {
            const auto callback = onContactPreSolve;
            // Lives on the stack for this one call, so a handler must not keep a reference to it.
            PhysicsContactPreSolve solve(contact->getArbiter());
            contact->generateContactData();
            answer = callback(*contact, solve);
        }
        contact->_result = answer;
        break;
    }
    case PhysicsContact::EventCode::POSTSOLVE:
        if (onContactPostSolve && hitTest(a, b)) {
            const auto callback = onContactPostSolve;
            // This phase has no answer to give, so _result stays as it was.
            callback(*contact, PhysicsContactPostSolve(contact->getArbiter()));
        }
        break;
    case PhysicsContact::EventCode::SEPARATE:
        if (onContactSeparate && hitTest(a, b)) {
            const auto callback = onContactSeparate;
            callback(*contact);
        }
        break;
    case PhysicsContact::EventCode::NONE:
        break;
    }
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                     PhysicsBody* bodyB)
{
    auto* listener = newListener<EventListenerPhysicsContactWithBodies>();
    if (listener) {
        listener->_bodyA = bodyA;
        listener->_bodyB = bodyB;
    }
    return listener;
}

bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    PhysicsBody* a = shapeA->getBody();
    PhysicsBody* b = shapeB->getBody();
    // Either order counts: a listener for bodies P and Q also matches a contact whose first shape
    // belongs to Q and whose second belongs to P.
    return (a == _bodyA && b == _bodyB) || (a == _bodyB && b == _bodyA);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone()
{
    auto* copy = create(_bodyA, _bodyB);
    if (copy) {
        copyCallbacksInto(*copy);
    }
    return copy;
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                     PhysicsShape* shapeB)
{
    auto* listener = newListener<EventListenerPhysicsContactWithShapes>();
    if (listener) {
        listener->_shapeA = shapeA;
        listener->_shapeB = shapeB;
    }
    return listener;
}

bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    return (shapeA == _shapeA && shapeB == _shapeB) || (shapeA == _shapeB && shapeB == _shapeA);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone()
{
    auto* copy = create(_shapeA, _shapeB);
    if (copy) {
        copyCallbacksInto(*copy);
    }
    return copy;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group)
{
    auto* listener = newListener<EventListenerPhysicsContactWithGroup>();
    if (listener) {
        listener->_group = group;
    }
    return listener;
}

bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    // One side is enough: a listener for group 3 accepts shapes of groups 3 and 0, in either
    // order.
    return _group == shapeA->getGroup() || _group == shapeB->getGroup();
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone()
{
    auto* copy = create(_group);
    if (copy) {
        copyCallbacksInto(*copy);
    }
    return copy;
}

} // namespace kite
