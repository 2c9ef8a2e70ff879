#include "physics3d/Physics3DObject.h"

#include "physics3d/Physics3DWorld.h"

namespace kite {

Physics3DObject::~Physics3DObject()
{
    setPhysicsWorld(nullptr);
}

void Physics3DObject::setPhysicsWorld(Physics3DWorld* world)
{
    if (world == _world) {
        return;
    }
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
    if (_world) {
        _world->markCollisionCheckingStale();
    }
}

} // namespace kite
