#pragma once

#include "base/AABB.h"
#include "base/Vec3.h"

namespace kite {

// An oriented box: a centre, three unit axes and the half-extents along them.
struct OBB {
    Vec3 center;
    Vec3 xAxis = Vec3::UNIT_X;
    Vec3 yAxis = Vec3::UNIT_Y;
    Vec3 zAxis = Vec3::UNIT_Z;
    Vec3 extents;

    OBB() = default;
    // The same box as an axis-aligned one.
    explicit OBB(const AABB& box);

    // Each axis scaled by its half-extent.
    Vec3 getExtentX() const { return xAxis * extents.x; }
    Vec3 getExtentY() const { return yAxis * extents.y; }
    Vec3 getExtentZ() const { return zAxis * extents.z; }
};

} // namespace kite
