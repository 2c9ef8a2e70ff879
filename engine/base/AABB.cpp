/*
 * Keeps an axis-aligned box that grows by merging points and boxes. Everything rests on the
 * inverted empty box, which any merge replaces.
 */
#include "base/AABB.h"

#include <algorithm>
#include <cfloat>

#include "base/Mat4.h"

namespace kite {

AABB::AABB() : min(FLT_MAX, FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX, -FLT_MAX) {}

bool AABB::isEmpty() const
{
    // The comparison is strict, so a flat box or a single point does not count as empty.
    return min.x > max.x || min.y > max.y || min.z > max.z;
}

void AABB::getCorners(Vec3* c) const
{
    c[0] = Vec3(min.x, max.y, max.z);
    c[1] = Vec3(min.x, min.y, max.z);
    c[2] = Vec3(max.x, min.y, max.z);
    c[3] = Vec3(max.x, max.y, max.z);
    c[4] = Vec3(max.x, max.y, min.z);
    c[5] = Vec3(max.x, min.y, min.z);
    c[6] = Vec3(min.x, min.y, min.z);
    c[7] = Vec3(min.x, max.y, min.z);
}

bool AABB::containPoint(const Vec3& p) const
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

void AABB::updateMinMax(const Vec3* points, int count)
{
    for (int i = 0; i < count; ++i) {
        merge(AABB(points[i], points[i]));
    }
}

void AABB::merge(const AABB& box)
{
    min = Vec3(std::min(min.x, box.min.x), std::min(min.y, box.min.y), std::min(min.z, box.min.z));
    max = Vec3(std::max(max.x, box.max.x), std::max(max.y, box.max.y), std::max(max.z, box.max.z));
}

void AABB::transform(const Mat4& mat)
{
    // The corners of an empty box are huge values that would transform into a real box or
    // overflow.
    if (isEmpty()) {
        return;
    }
    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& c : corners) {
        mat.transformVector(c.x, c.y, c.z, 1.0f, &c);
    }
    *this = AABB();
    // Starting again from empty lets the box shrink as well as grow. A box from -1 to 1 turned 45
    // degrees about z spans about -1.414 to 1.414 in x and y.
    updateMinMax(corners, 8);
}

} // namespace kite
