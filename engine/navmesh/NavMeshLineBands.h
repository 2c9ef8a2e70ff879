#pragma once

#include "navmesh/NavMeshDebugDraw.h"

#include <cstddef>
#include <vector>

namespace kite {

// A segment of a line batch is drawn as a band of two triangles, widened on
// the GPU to its width in points on the screen (a core profile draws GL
// lines one pixel wide whatever is asked).
inline constexpr std::size_t kNavMeshBandCornersPerSegment = 6;

// Appends the corners of the bands of the ends, paired in order (an odd
// last end draws nothing), each corner holding both ends of its segment and
// the colour of its own. A width of 0 or below is one point.
void appendLineBands(const NavMeshDebugDraw::Vertex* ends, std::size_t count, float width,
                     std::vector<NavMeshDebugDraw::BandCorner>& out);

} // namespace kite
