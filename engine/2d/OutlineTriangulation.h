#pragma once

#include "base/Vec2.h"

#include <array>
#include <vector>

namespace kite {

// The triangles of a constrained Delaunay triangulation of a closed outline
// (its points in order, the last joined to the first), only those inside the
// outline, each counter-clockwise. Empty for fewer than three points.
std::vector<std::array<Vec2, 3>> triangulateOutline(const std::vector<Vec2>& outline);

} // namespace kite
