#include "physics3d/Physics3DObject.h"

#include "physics3d/Physics3DWorld.h"

namespace kite {

void Physics3DObject::setCollisionCallback(CollisionCallback callback)
{
    _collisionCallback = std::move(callback);
    if (_world) {
        _world->markCollisionCheckingStale();
    }
}

} // namespace kite
