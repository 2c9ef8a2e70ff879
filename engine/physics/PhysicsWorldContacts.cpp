#include "physics/PhysicsWorld.h"

#include "2d/Node.h"
#include "base/EventDispatcher.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"

#include <algorithm>
#include <utility>

namespace kite {

namespace {

PhysicsWorld* worldOf(cpDataPointer data)
{
    return static_cast<PhysicsWorld*>(data);
}

PhysicsContact* contactOf(cpArbiter* arbiter)
{
    return static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
}

cpBool beginHook(cpArbiter* arbiter, cpSpace*, cpDataPointer data)
{
    CP_ARBITER_GET_SHAPES(arbiter, a, b);
    PhysicsContact* contact = PhysicsContact::construct(static_cast<PhysicsShape*>(cpShapeGetUserData(a)),
                                                        static_cast<PhysicsShape*>(cpShapeGetUserData(b)));
    if (!contact) {
        return cpTrue;
    }
    cpArbiterSetUserData(arbiter, contact);
    contact->setArbiter(arbiter);
    return worldOf(data)->collisionBeginCallback(*contact);
}

cpBool preSolveHook(cpArbiter* arbiter, cpSpace*, cpDataPointer data)
{
    PhysicsContact* contact = contactOf(arbiter);
    return contact ? worldOf(data)->collisionPreSolveCallback(*contact) : cpTrue;
}

void postSolveHook(cpArbiter* arbiter, cpSpace*, cpDataPointer data)
{
    if (PhysicsContact* contact = contactOf(arbiter)) {
        worldOf(data)->collisionPostSolveCallback(*contact);
    }
}

void separateHook(cpArbiter* arbiter, cpSpace*, cpDataPointer data)
{
    PhysicsContact* contact = contactOf(arbiter);
    if (!contact) {
        return;
    }
    cpArbiterSetUserData(arbiter, nullptr);
    // Outside a step the separation comes from a shape's removal, in the
    // middle of whatever walk removes it.
    if (!worldOf(data)->isStepping()) {
        worldOf(data)->holdSeparation(contact);
        return;
    }
    worldOf(data)->collisionSeparateCallback(*contact);
    delete contact;
}

} // namespace

void installContactHooks(cpSpace* space, PhysicsWorld* world)
{
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(space);
    handler->userData = world;
    handler->beginFunc = beginHook;
    handler->preSolveFunc = preSolveHook;
    handler->postSolveFunc = postSolveHook;
    handler->separateFunc = separateHook;
}

void PhysicsWorld::holdSeparation(PhysicsContact* contact)
{
    // The library frees the arbiter once this returns.
    contact->setArbiter(nullptr);
    HeldSeparation& held = _heldSeparations.emplace_back();
    held.contact = contact;
    const auto keep = [&held](Ref* object) {
        object->retain();
        held.kept.push_back(object);
    };
    for (PhysicsShape* shape : {contact->getShapeA(), contact->getShapeB()}) {
        keep(shape);
        PhysicsBody* body = shape->getBody();
        if (!body) {
            continue;
        }
        // The body's node or the node's parent may hold the last reference
        // to the body, and the handler reaches the body from the shape: a
        // body freed before the report would leave the shape without one.
        keep(body);
        // A node being destroyed takes its body out as it goes; it cannot
        // be kept, and its body then has no node.
        Node* node = body->getNode();
        if (node && node->getReferenceCount() > 0) {
            keep(node);
        }
    }
}

void PhysicsWorld::reportHeldSeparations()
{
    // Separations the handlers cause wait for the next update.
    std::vector<HeldSeparation> held = std::exchange(_heldSeparations, {});
    for (HeldSeparation& separation : held) {
        PhysicsContact& contact = *separation.contact;
        // A shape taken off its body meanwhile is told nothing: a handler
        // reaches the body from the shape.
        if (contact.getShapeA()->getBody() && contact.getShapeB()->getBody()) {
            collisionSeparateCallback(contact);
        }
        dropSeparation(separation);
    }
}

void PhysicsWorld::dropSeparation(HeldSeparation& held)
{
    for (auto object = held.kept.rbegin(); object != held.kept.rend(); ++object) {
        (*object)->release();
    }
    held.kept.clear();
    delete held.contact;
    held.contact = nullptr;
}

void PhysicsWorld::dispatchContact(PhysicsContact& contact, int eventCode)
{
    contact._eventCode = static_cast<PhysicsContact::EventCode>(eventCode);
    contact._world = this;
    _eventDispatcher->dispatchEvent(&contact);
}

bool PhysicsWorld::collisionBeginCallback(PhysicsContact& contact)
{
    PhysicsShape* shapeA = contact.getShapeA();
    PhysicsShape* shapeB = contact.getShapeB();
    PhysicsBody* bodyA = shapeA->getBody();
    PhysicsBody* bodyB = shapeB->getBody();
    // A joint that turned collisions off between the two bodies silences
    // the pair entirely.
    if (bodyA) {
        for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(bodyA->getJoints())) {
            if (joint->isCollisionEnabled() || std::find(_joints.begin(), _joints.end(), joint) == _joints.end()) {
                continue;
            }
            PhysicsBody* other = joint->getBodyA() == bodyA ? joint->getBodyB() : joint->getBodyA();
            if (other == bodyB) {
                contact._notificationEnabled = false;
                return false;
            }
        }
    }
    if ((shapeA->getCategoryBitmask() & shapeB->getContactTestBitmask()) == 0 ||
        (shapeB->getCategoryBitmask() & shapeA->getContactTestBitmask()) == 0) {
        contact._notificationEnabled = false;
    }
    bool collide;
    if (shapeA->getGroup() != 0 && shapeA->getGroup() == shapeB->getGroup()) {
        collide = shapeA->getGroup() > 0;
    } else {
        collide = (shapeA->getCategoryBitmask() & shapeB->getCollisionBitmask()) != 0 &&
                  (shapeA->getCollisionBitmask() & shapeB->getCategoryBitmask()) != 0;
    }
    if (contact._notificationEnabled) {
        dispatchContact(contact, static_cast<int>(PhysicsContact::EventCode::BEGIN));
    }
    if (!collide) {
        return false;
    }
    const bool result = contact._result;
    contact._result = true;
    return result;
}

bool PhysicsWorld::collisionPreSolveCallback(PhysicsContact& contact)
{
    if (!contact._notificationEnabled) {
        return true;
    }
    dispatchContact(contact, static_cast<int>(PhysicsContact::EventCode::PRESOLVE));
    const bool result = contact._result;
    contact._result = true;
    return result;
}

void PhysicsWorld::collisionPostSolveCallback(PhysicsContact& contact)
{
    if (contact._notificationEnabled) {
        dispatchContact(contact, static_cast<int>(PhysicsContact::EventCode::POSTSOLVE));
    }
}

void PhysicsWorld::collisionSeparateCallback(PhysicsContact& contact)
{
    if (contact._notificationEnabled) {
        dispatchContact(contact, static_cast<int>(PhysicsContact::EventCode::SEPARATE));
    }
}

} // namespace kite
