#pragma once

#include "base/Ref.h"
#include "base/Vec3.h"

class btCollisionShape;

namespace kite {

// A Bullet collision shape that rigid bodies and colliders share; it owns
// the shape and deletes it with itself.
class Physics3DShapeObject : public Ref {
public:
    // Each autoreleased, or null when allocation fails.
    static Physics3DShapeObject* createBox(const Vec3& halfExtents);
    static Physics3DShapeObject* createSphere(float radius);
    // Along the y axis; height between the centres of the two caps.
    static Physics3DShapeObject* createCapsule(float radius, float height);

    btCollisionShape* getBtShape() const { return _shape; }

private:
    explicit Physics3DShapeObject(btCollisionShape* shape) : _shape(shape) {}
    ~Physics3DShapeObject() override;
    static Physics3DShapeObject* adopt(btCollisionShape* shape);

    btCollisionShape* _shape;
};

} // namespace kite
