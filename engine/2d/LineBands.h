#pragma once

#include "2d/DrawNode.h"

#include <vector>

namespace kite {

class Mat4;

// GPU line widths differ between contexts (a core profile draws one pixel
// whatever is asked; Metal has no line width at all), so a draw node's
// lines are drawn as bands of two triangles each. The width is in the
// coordinates the node's transform leads to (the scene's points), whatever
// the node's own scale: a band therefore covers as many pixels as the
// screen has for that many points, at every density. A width of 0 or below
// (a cleared node's) is one point.
inline constexpr int kLineBandVerticesPerLine = 6;

// Six vertices a line for the staged line ends (two a line) of count
// vertices, in the node's coordinates, written over out.
void buildLineBands(const V2F_C4B_T2F* ends, std::size_t count, const Mat4& transform, float width,
                    std::vector<V2F_C4B_T2F>& out);

} // namespace kite
