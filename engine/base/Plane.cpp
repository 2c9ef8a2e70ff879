/*
 * Builds planes as a normal and a distance and classifies points against them. The constructors
 * that take arguments go through an initPlane overload, which normalises the normal so that
 * dist2Plane measures true length unless the normal is degenerate.
 */
#include "base/Plane.h"

namespace kite {

Plane::Plane() : _normal(0.0f, 0.0f, 1.0f), _dist(0.0f) {}

Plane::Plane(const Vec3& p1, const Vec3& p2, const Vec3& p3)
{
    initPlane(p1, p2, p3);
}

Plane::Plane(const Vec3& normal, float dist)
{
    initPlane(normal, dist);
}

Plane::Plane(const Vec3& normal, const Vec3& point)
{
    initPlane(normal, point);
}

void Plane::initPlane(const Vec3& p1, const Vec3& p2, const Vec3& p3)
{
    // The winding sets the front: (0,0,0), (1,0,0), (0,1,0) give (1,0,0) x (-1,1,0) = (0,0,1).
    Vec3::cross(p2 - p1, p3 - p2, &_normal);
    _normal.normalize();
    _dist = _normal.dot(p1);
}

void Plane::initPlane(const Vec3& normal, float dist)
{
    float length = normal.length();
    if (length == 0.0f) {
        // Like the other forms, a zero normal stays zero rather than turning into NaN.
        _normal = normal;
        _dist = dist;
        return;
    }
    float k = 1.0f / length;
    _normal = normal * k;
    // dist must shrink with the normal to describe the same plane: (0, 0, 2) with 6 becomes (0, 0,
    // 1) with 3.
    _dist = dist * k;
}

void Plane::initPlane(const Vec3& normal, const Vec3& point)
{
    _normal = normal.getNormalized();
    _dist = _normal.dot(point);
}

float Plane::dist2Plane(const Vec3& point) const
{
    return _normal.dot(point) - _dist;
}

PlaneSide Plane::getSide(const Vec3& point) const
{
    // No tolerance is applied, so a rounding error is enough to report a side.
    float d = dist2Plane(point);
    if (d > 0.0f) {
        return PlaneSide::FRONT;
    }
    if (d < 0.0f) {
        return PlaneSide::BEHIND;
    }
    return PlaneSide::NONE;
}

} // namespace kite
