/*
 * Wraps a Bullet ghost object as a collider and turns its overlap changes into events. Bullet
 * calls the two btCollider overrides when a broadphase pair with the ghost appears or ends; they
 * keep the ghost's overlap list current and queue ENTER or EXIT on the world that lists the
 * collider. Overlap here therefore means touching bounding boxes, not exact shapes. The trigger
 * state lives only in the ghost's collision flags, so setTrigger, isTrigger and the queueing share
 * it.
 */
#include "physics3d/Physics3DCollider.h"

#include "physics3d/Physics3DConversions.h"
#include "physics3d/Physics3DShape.h"
#include "physics3d/Physics3DWorld.h"

#include <new>

namespace kite {

namespace {

// A trigger's overlap to the world whose Bullet world noticed it.
void queueOverlap(Physics3DCollider* owner, Physics3DOverlapEvent event, const btCollisionObject* other)
{
    Physics3DWorld* world = owner->getListingWorld();
    // Checked when the overlap changes, so a callback set afterwards does not hear of an ENTER
    // that has already passed.
    const bool wanted = event == Physics3DOverlapEvent::ENTER ? static_cast<bool>(owner->getEnterCallback())
                                                              : static_cast<bool>(owner->getExitCallback());
    if (world && wanted && owner->isTrigger()) {
        world->queueOverlap(owner, event, world->findObject(other));
    }
}

} // namespace

void btCollider::addOverlappingObjectInternal(btBroadphaseProxy* otherProxy, btBroadphaseProxy*)
{
    auto* other = static_cast<btCollisionObject*>(otherProxy->m_clientObject);
    // findLinearSearch returns the size when nothing is found. An object already listed stops
    // here, so it gives one ENTER until it leaves.
    if (m_overlappingObjects.findLinearSearch(other) != m_overlappingObjects.size()) {
        return;
    }
    m_overlappingObjects.push_back(other);
    queueOverlap(_owner, Physics3DOverlapEvent::ENTER, other);
}

void btCollider::removeOverlappingObjectInternal(btBroadphaseProxy* otherProxy, btDispatcher*, btBroadphaseProxy*)
{
    auto* other = static_cast<btCollisionObject*>(otherProxy->m_clientObject);
    const int index = m_overlappingObjects.findLinearSearch(other);
    if (index == m_overlappingObjects.size()) {
        return;
    }
    // Fills the gap with the last entry instead of shifting the rest: removing B from A, B, C, D
    // leaves A, D, C. The list's order therefore means nothing.
    m_overlappingObjects[index] = m_overlappingObjects[m_overlappingObjects.size() - 1];
    m_overlappingObjects.pop_back();
    queueOverlap(_owner, Physics3DOverlapEvent::EXIT, other);
}

// The result is autoreleased, so a caller that keeps it must retain it. Null when info has no
// shape or init fails otherwise.
Physics3DCollider* Physics3DCollider::create(const Physics3DColliderInfo& info)
{
    auto* collider = new (std::nothrow) Physics3DCollider;
    if (!collider) {
        return nullptr;
    }
    if (!collider->init(info)) {
        delete collider;
        return nullptr;
    }
    collider->autorelease();
    return collider;
}

bool Physics3DCollider::init(const Physics3DColliderInfo& info)
{
    if (!info.shape) {
        return false;
    }
    // The ghost must exist before the settings below, since setTrigger reads and writes its flags.
    _ghost = new btCollider(this);
    if (!_ghost) {
        return false;
    }
    _collisionObject = _ghost;
    _shape = info.shape;
    // Bullet keeps only a raw pointer to the shape, so this reference must last as long as the
    // ghost.
    _shape->retain();
    _ghost->setCollisionShape(_shape->getBtShape());
    setTrigger(info.isTrigger);
    setFriction(info.friction);
    setRollingFriction(info.rollingFriction);
    setRestitution(info.restitution);
    setHitFraction(info.hitFraction);
    setCcdSweptSphereRadius(info.ccdSweptSphereRadius);
    setCcdMotionThreshold(info.ccdMotionThreshold);
    return true;
}

Physics3DCollider::~Physics3DCollider()
{
    // The ghost goes first because it still points at the shape's Bullet object.
    delete _ghost;
    if (_shape) {
        _shape->release();
    }
}

Mat4 Physics3DCollider::getWorldTransform() const
{
    return toMat4(_ghost->getWorldTransform());
}

void Physics3DCollider::setTrigger(bool trigger)
{
    const int flags = _ghost->getCollisionFlags();
    // Changes one bit and keeps the others: with CF_NO_CONTACT_RESPONSE as 4, flags of 1 become 5
    // and return to 1. Bullet then still detects overlaps but does not push the objects apart.
    _ghost->setCollisionFlags(trigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                      : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

bool Physics3DCollider::isTrigger() const
{
    return (_ghost->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

} // namespace kite
