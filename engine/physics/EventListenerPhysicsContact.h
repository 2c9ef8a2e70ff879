#pragma once

#include "base/EventListenerCustom.h"

#include <functional>

namespace kite {

class PhysicsBody;
class PhysicsContact;
class PhysicsContactPostSolve;
class PhysicsContactPreSolve;
class PhysicsShape;

// Hears the contacts of the physics worlds. The answers of begin and
// pre-solve decide whether the pair collides: the last listener called wins.
// Set a callback before adding the listener, or the dispatcher refuses it.
//
// A separation caused by a removal outside a step (a body leaving its world,
// its node leaving the scene, the scene ending) is told at the start of the
// world's next update. Until it has been told, each shape keeps its body and
// each body its node, even when the removal dropped their last reference
// elsewhere: a handler may reach contact.getShapeA()->getBody()->getNode()
// without a check. (A node destroyed with its body still in the world takes
// the body out as it goes; that body then has no node.) A separation whose
// shape was taken off its body before the update is not told at all, so no
// handler ever meets a shape without a body.
class EventListenerPhysicsContact : public EventListenerCustom {
public:
    static EventListenerPhysicsContact* create();

    bool init();
    bool checkAvailable() override;
    EventListenerPhysicsContact* clone() override;
    // Whether a contact between the two shapes concerns this listener.
    virtual bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB);

    std::function<bool(PhysicsContact& contact)> onContactBegin;
    std::function<bool(PhysicsContact& contact, PhysicsContactPreSolve& solve)> onContactPreSolve;
    std::function<void(PhysicsContact& contact, const PhysicsContactPostSolve& solve)> onContactPostSolve;
    std::function<void(PhysicsContact& contact)> onContactSeparate;

protected:
    void onEvent(EventCustom* event);
    // The callbacks into a fresh listener.
    void copyCallbacksInto(EventListenerPhysicsContact& other) const;
};

// Only contacts between the two bodies, in either order.
class EventListenerPhysicsContactWithBodies : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithBodies* create(PhysicsBody* bodyA, PhysicsBody* bodyB);

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithBodies* clone() override;

private:
    PhysicsBody* _bodyA = nullptr;
    PhysicsBody* _bodyB = nullptr;
};

// Only contacts between the two shapes, in either order.
class EventListenerPhysicsContactWithShapes : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithShapes* create(PhysicsShape* shapeA, PhysicsShape* shapeB);

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithShapes* clone() override;

private:
    PhysicsShape* _shapeA = nullptr;
    PhysicsShape* _shapeB = nullptr;
};

// Only contacts in which either shape has the group.
class EventListenerPhysicsContactWithGroup : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithGroup* create(int group);

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithGroup* clone() override;

private:
    int _group = 0;
};

} // namespace kite
