#pragma once

// The box the tiles of a navigation mesh fill, and sizes fitted to it.
// Detour walks every tile coordinate, grid cell and polygon a query's box
// covers, whether the mesh has anything there or not: a box far larger than
// the mesh costs without bound and finds or cuts nothing more.

#include "navmesh/NavMeshCylinder.h"

#include <optional>

namespace kite {

struct NavMeshBounds {
    float low[3] = {};
    float high[3] = {};
    bool empty = true;

    void include(const float* otherLow, const float* otherHigh);
    // The box's diagonal; 0 while empty.
    float diagonal() const;
};

// A cylinder that cuts out of the mesh what the given one cuts, with a box
// of about the mesh's size: one wider than the mesh is narrowed to reach
// just past its farthest corner, one centred far off is moved in along the
// way to the mesh and shrunk by as much (the same edge over the mesh, to a
// hair), and one taller than the mesh is cut to it. None when the cylinder
// leaves the mesh alone.
std::optional<NavMeshCylinder> fitCylinderToMesh(const NavMeshCylinder& cylinder, const NavMeshBounds& bounds);

} // namespace kite
