/*
 * Builds six outward-facing planes from a view-projection matrix and tests boxes against them. A
 * box is reported outside only when its innermost corner is in front of a single plane, so one
 * near an edge of the volume may be kept although it is not visible.
 */
#include "base/Frustum.h"

#include "2d/Camera.h"

namespace kite {

bool Frustum::initFrustum(const Mat4& viewProjection)
{
    _initialized = true;
    const float* m = viewProjection.m;
    // Row 3 plus or minus rows 0, 1 and 2, negated so that the inside is behind.
    for (int row = 0; row < 3; ++row) {
        // Row 0 fills planes 0 and 1 (left, right), row 1 planes 2 and 3, row 2 planes 4 and 5
        // (near, far).
        for (int sign = 0; sign < 2; ++sign) {
            float k = sign == 0 ? 1.0f : -1.0f;
            // The matrix is column-major, so row 3 is m[3], m[7], m[11], m[15]. With the identity,
            // the first plane gets normal (-1, 0, 0) and distance 1, which puts x >= -1 inside.
            Vec3 normal(-(m[3] + k * m[row]), -(m[7] + k * m[4 + row]), -(m[11] + k * m[8 + row]));
            _planes[row * 2 + sign].initPlane(normal, m[15] + k * m[12 + row]);
        }
    }
    return true;
}

bool Frustum::initFrustum(const Camera* camera)
{
    return initFrustum(camera->getViewProjectionMatrix());
}

bool Frustum::isOutOfFrustum(const AABB& box) const
{
    if (!_initialized) {
        // Before the planes exist nothing is culled.
        return false;
    }
    for (int i = 0; i < testedPlanes(); ++i) {
        const Vec3& n = _planes[i].getNormal();
        // The corner least far along the normal.
        Vec3 p(n.x < 0.0f ? box.max.x : box.min.x, n.y < 0.0f ? box.max.y : box.min.y,
               n.z < 0.0f ? box.max.z : box.min.z);
        if (_planes[i].getSide(p) == PlaneSide::FRONT) {
            return true;
        }
    }
    return false;
}

bool Frustum::isOutOfFrustum(const OBB& box) const
{
    if (!_initialized) {
        return false;
    }
    const Vec3 axes[3] = {box.xAxis, box.yAxis, box.zAxis};
    const Vec3 extents[3] = {box.getExtentX(), box.getExtentY(), box.getExtentZ()};
    for (int i = 0; i < testedPlanes(); ++i) {
        const Vec3& n = _planes[i].getNormal();
        Vec3 p = box.center;
        for (int a = 0; a < 3; ++a) {
            // Steps against the normal along each box axis to reach the innermost corner. At a dot
            // product of zero either direction gives the same distance.
            if (n.dot(axes[a]) > 0.0f) {
                p -= extents[a];
            } else {
                p += extents[a];
            }
        }
        if (_planes[i].getSide(p) == PlaneSide::FRONT) {
            return true;
        }
    }
    return false;
}

} // namespace kite
