/*
 * Converts vectors, quaternions and transforms between the engine's types and Bullet's, component
 * by component.
 */
#include "physics3d/Physics3DConversions.h"

namespace kite {

btVector3 toBtVector3(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

Vec3 toVec3(const btVector3& v)
{
    return Vec3(v.x(), v.y(), v.z());
}

btTransform toBtTransform(const Mat4& m)
{
    // btMatrix3x3 takes its values row by row while Mat4 stores columns, hence the stride of 4:
    // row 1, column 2 is m.m[9].
    btMatrix3x3 basis(m.m[0], m.m[4], m.m[8], m.m[1], m.m[5], m.m[9], m.m[2], m.m[6], m.m[10]);
    return btTransform(basis, btVector3(m.m[12], m.m[13], m.m[14]));
}

Mat4 toMat4(const btTransform& t)
{
    Mat4 m;
    const btMatrix3x3& basis = t.getBasis();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Elements 3, 7, 11 and 15 are not written and keep what Mat4's default constructor
            // gives them.
            m.m[column * 4 + row] = basis[row][column];
        }
    }
    const btVector3& origin = t.getOrigin();
    m.m[12] = origin.x();
    m.m[13] = origin.y();
    m.m[14] = origin.z();
    return m;
}

btQuaternion toBtQuaternion(const Quaternion& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}

Quaternion toQuaternion(const btQuaternion& q)
{
    return Quaternion(q.x(), q.y(), q.z(), q.w());
}

const char* getBulletVersion()
{
    return "bullet2.82";
}

} // namespace kite
