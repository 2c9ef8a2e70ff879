#pragma once

#include "base/Vec3.h"

namespace kite {

class Mat4;

// An axis-aligned box from its minimum to its maximum corner.
struct AABB {
    Vec3 min;
    Vec3 max;

    // An empty box: merging anything into it gives that thing.
    AABB();
    AABB(const Vec3& minimum, const Vec3& maximum) : min(minimum), max(maximum) {}

    bool isEmpty() const;
    Vec3 getCenter() const { return (min + max) * 0.5f; }
    // The eight corners, the near face (z = max) first.
    void getCorners(Vec3* corners) const;
    bool containPoint(const Vec3& point) const;
    void updateMinMax(const Vec3* points, int count);
    void merge(const AABB& box);
    // The box around this box's corners transformed as points.
    void transform(const Mat4& mat);
};

} // namespace kite
