#pragma once

#include "base/Vec3.h"

namespace kite {

// Where a point lies against a plane.
enum class PlaneSide { NONE = 0, FRONT = 1, BEHIND = 2 };

// An oriented plane: the points p with normal . p = dist. The signed
// distance normal . p - dist is positive in front, where the normal points.
class Plane {
public:
    // Normal (0, 0, 1), dist 0.
    Plane();
    // Through three points; collinear points give a zero normal.
    Plane(const Vec3& p1, const Vec3& p2, const Vec3& p3);
    // Normal and distance, both scaled by 1 / |normal|; a zero normal is kept as given.
    Plane(const Vec3& normal, float dist);
    // Through point with the given normal (normalised).
    Plane(const Vec3& normal, const Vec3& point);

    void initPlane(const Vec3& p1, const Vec3& p2, const Vec3& p3);
    void initPlane(const Vec3& normal, float dist);
    void initPlane(const Vec3& normal, const Vec3& point);

    float dist2Plane(const Vec3& point) const;
    // NONE also for a NaN distance.
    PlaneSide getSide(const Vec3& point) const;

    const Vec3& getNormal() const { return _normal; }
    float getDist() const { return _dist; }

private:
    Vec3 _normal;
    float _dist;
};

} // namespace kite
