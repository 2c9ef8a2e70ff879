/*
 * Builds box, sphere and capsule shapes in Bullet and wraps each in a reference-counted object
 * that owns it. The factories pass a fresh Bullet shape to adopt, which either wraps and
 * autoreleases it or deletes it, so no path leaves it without an owner.
 */
#include "physics3d/Physics3DShape.h"

#include "physics3d/Physics3DConversions.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <new>

namespace kite {

Physics3DShapeObject::~Physics3DShapeObject()
{
    delete _shape;
}

Physics3DShapeObject* Physics3DShapeObject::adopt(btCollisionShape* shape)
{
    if (!shape) {
        return nullptr;
    }
    auto* object = new (std::nothrow) Physics3DShapeObject(shape);
    if (!object) {
        // No wrapper exists to delete the shape later.
        delete shape;
        return nullptr;
    }
    object->autorelease();
    return object;
}

Physics3DShapeObject* Physics3DShapeObject::createBox(const Vec3& halfExtents)
{
    return adopt(new btBoxShape(toBtVector3(halfExtents)));
}

Physics3DShapeObject* Physics3DShapeObject::createSphere(float radius)
{
    return adopt(new btSphereShape(radius));
}

Physics3DShapeObject* Physics3DShapeObject::createCapsule(float radius, float height)
{
    return adopt(new btCapsuleShape(radius, height));
}

} // namespace kite
