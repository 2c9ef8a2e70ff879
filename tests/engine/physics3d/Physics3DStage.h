#pragma once

// What the 3D physics tests share: a world of their own (or the scene's),
// bodies and colliders built in one line, and a tolerance for positions.

#include "base/AutoreleasePool.h"
#include "base/Mat4.h"
#include "base/Vec3.h"
#include "physics3d/Physics3DCollider.h"
#include "physics3d/Physics3DRigidBody.h"
#include "physics3d/Physics3DShape.h"
#include "physics3d/Physics3DWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kite::test {

inline ::testing::AssertionResult near3(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline Mat4 translation(const Vec3& at)
{
    Mat4 m;
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    return m;
}

inline Vec3 positionOf(const Physics3DObject* object)
{
    const Mat4 m = object->getWorldTransform();
    return Vec3(m.m[12], m.m[13], m.m[14]);
}

inline Physics3DRigidBody* makeBody(Physics3DShapeObject* shape, float mass, const Vec3& at)
{
    Physics3DRigidBodyInfo info;
    info.mass = mass;
    info.shape = shape;
    info.startTransform = translation(at);
    return Physics3DRigidBody::create(info);
}

inline Physics3DCollider* makeCollider(Physics3DShapeObject* shape, bool trigger)
{
    Physics3DColliderInfo info;
    info.shape = shape;
    info.isTrigger = trigger;
    return Physics3DCollider::create(info);
}

// Places a static body by hand: Bullet moves only dynamic ones.
inline void place(Physics3DRigidBody* body, const Vec3& at) { body->setCenterOfMassTransform(translation(at)); }

} // namespace kite::test
