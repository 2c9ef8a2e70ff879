/*
 * Holds what rigid bodies and colliders share: the link to a world and the surface settings of the
 * Bullet object. The settings pass straight through _collisionObject, so they may be used only
 * after the subclass has set it. The link is two-sided, and setPhysicsWorld keeps both sides in
 * step.
 */
#include "physics3d/Physics3DObject.h"

#include "physics3d/Physics3DWorld.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace kite {

Physics3DObject::~Physics3DObject()
{
    // The subclass destructor has already run, and a rigid body has deleted its Bullet object, so
    // the world may use this object only as a pointer to forget.
    setPhysicsWorld(nullptr);
}

void Physics3DObject::setPhysicsWorld(Physics3DWorld* world)
{
    if (world == _world) {
        return;
    }
    // The old world forgets the object before the new one records it, so at most one world
    // remembers it.
    if (_world) {
        _world->forgetObject(this);
    }
    _world = world;
    if (_world) {
        _world->rememberObject(this);
    }
}

void Physics3DObject::setCollisionCallback(CollisionCallback callback)
{
    _collisionCallback = std::move(callback);
    // Clearing the callback marks the world too, as it may end the need for checking.
    if (_world) {
        _world->markCollisionCheckingStale();
    }
}

void Physics3DObject::setFriction(float value)
{
    _collisionObject->setFriction(value);
}

float Physics3DObject::getFriction() const
{
    return _collisionObject->getFriction();
}

void Physics3DObject::setRollingFriction(float value)
{
    _collisionObject->setRollingFriction(value);
}

float Physics3DObject::getRollingFriction() const
{
    return _collisionObject->getRollingFriction();
}

void Physics3DObject::setRestitution(float value)
{
    _collisionObject->setRestitution(value);
}

float Physics3DObject::getRestitution() const
{
    return _collisionObject->getRestitution();
}

void Physics3DObject::setHitFraction(float value)
{
    _collisionObject->setHitFraction(value);
}

float Physics3DObject::getHitFraction() const
{
    return _collisionObject->getHitFraction();
}

void Physics3DObject::setCcdSweptSphereRadius(float value)
{
    _collisionObject->setCcdSweptSphereRadius(value);
}

float Physics3DObject::getCcdSweptSphereRadius() const
{
    return _collisionObject->getCcdSweptSphereRadius();
}

void Physics3DObject::setCcdMotionThreshold(float value)
{
    _collisionObject->setCcdMotionThreshold(value);
}

float Physics3DObject::getCcdMotionThreshold() const
{
    return _collisionObject->getCcdMotionThreshold();
}

} // namespace kite
