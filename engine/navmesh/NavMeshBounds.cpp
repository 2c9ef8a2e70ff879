#include "navmesh/NavMeshBounds.h"

#include <algorithm>
#include <cmath>

namespace kite {

namespace {

// How far off, in mesh diagonals, a cylinder's centre may stay: its edge
// across the mesh then bends from the one of any larger circle by a
// thirty-second of the diagonal at most.
constexpr float kFarCentreDiagonals = 16.0f;
// A cylinder narrowed to the farthest corner reaches this much further, so
// that the corner cells stay inside it.
constexpr float kCornerMargin = 1.01f;

} // namespace

void NavMeshBounds::include(const float* otherLow, const float* otherHigh)
{
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = empty ? otherLow[axis] : std::min(low[axis], otherLow[axis]);
        high[axis] = empty ? otherHigh[axis] : std::max(high[axis], otherHigh[axis]);
    }
    empty = false;
}

float NavMeshBounds::diagonal() const
{
    if (empty) {
        return 0.0f;
    }
    const float x = high[0] - low[0];
    const float y = high[1] - low[1];
    const float z = high[2] - low[2];
    return std::sqrt(x * x + y * y + z * z);
}

std::optional<NavMeshCylinder> fitCylinderToMesh(const NavMeshCylinder& cylinder, const NavMeshBounds& bounds)
{
    if (bounds.empty) {
        return std::nullopt;
    }
    NavMeshCylinder fitted = cylinder;
    Vec3& at = fitted.position;
    const float diagonal = bounds.diagonal();
    // Across the ground: the nearest point of the mesh's box.
    const float nearX = std::clamp(at.x, bounds.low[0], bounds.high[0]);
    const float nearZ = std::clamp(at.z, bounds.low[2], bounds.high[2]);
    const float distance = std::hypot(nearX - at.x, nearZ - at.z);
    if (distance >= fitted.radius) {
        return std::nullopt;
    }
    const float keep = kFarCentreDiagonals * diagonal;
    if (distance > keep) {
        const float shift = distance - keep;
        at.x += (nearX - at.x) / distance * shift;
        at.z += (nearZ - at.z) / distance * shift;
        fitted.radius -= shift;
    }
    float farthest = 0.0f;
    for (const float x : {bounds.low[0], bounds.high[0]}) {
        for (const float z : {bounds.low[2], bounds.high[2]}) {
            farthest = std::max(farthest, std::hypot(x - at.x, z - at.z));
        }
    }
    fitted.radius = std::min(fitted.radius, farthest * kCornerMargin + diagonal * (kCornerMargin - 1.0f));
    // Upwards: from below the mesh to above it at most.
    const float top = at.y + fitted.height;
    if (top < bounds.low[1] || at.y > bounds.high[1]) {
        return std::nullopt;
    }
    const float bottom = std::max(at.y, bounds.low[1] - diagonal);
    fitted.height = std::min(top, bounds.high[1] + diagonal) - bottom;
    at.y = bottom;
    return fitted;
}

} // namespace kite
