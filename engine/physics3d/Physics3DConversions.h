#pragma once

// The maths-type conversions between the engine and Bullet.

#include "base/Mat4.h"
#include "base/Quaternion.h"
#include "base/Vec3.h"

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

namespace kite {

btVector3 toBtVector3(const Vec3& v);
Vec3 toVec3(const btVector3& v);
// The upper-left 3x3 becomes the basis, elements 12 to 14 the origin.
btTransform toBtTransform(const Mat4& m);
Mat4 toMat4(const btTransform& t);
btQuaternion toBtQuaternion(const Quaternion& q);
Quaternion toQuaternion(const btQuaternion& q);

// "bullet2.82": the library version the 3D physics was written against.
const char* getBulletVersion();

} // namespace kite
