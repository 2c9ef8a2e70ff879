#pragma once

#include "renderer/backend/Types.h"

#include <cstddef>
#include <vector>

namespace kite {

class Renderer;

namespace backend {
class ProgramState;
class VertexLayout;
} // namespace backend

// 3D lines (the debug views under a perspective camera) are drawn with the
// built-in LINE_BAND_3D program as bands of two triangles a segment: GL's
// own lines are one pixel wide in a core profile whatever is asked. The GPU
// projects both ends of a segment and offsets each corner across the
// projected segment, so that a band covers its width in points times the
// pixels a point covers, at any depth and density.

// One corner of a band: both ends of its segment, which of them the corner
// sits at (0 or 1), its offset across the line in points (signed by its
// side) and the colour of its end.
struct LineBandCorner {
    float x, y, z, end;
    float otherX, otherY, otherZ, across;
    float r, g, b, a;
};

// An end of a segment as the drawers collect it.
struct LineBandEnd {
    float x, y, z;
    float r, g, b, a;
};

// The end of a segment from a drawer's own vertex of position and colour.
template <typename Vertex>
LineBandEnd lineBandEnd(const Vertex& vertex)
{
    return LineBandEnd{vertex.x, vertex.y, vertex.z, vertex.r, vertex.g, vertex.b, vertex.a};
}

inline constexpr std::size_t kLineBandCornersPerSegment = 6;

// Appends the corners of the segment's band; a width of 0 or below is one
// point.
void appendLineBand(const LineBandEnd& first, const LineBandEnd& second, float width, std::vector<LineBandCorner>& out);

// The band program's vertex layout of LineBandCorner.
void setLineBandAttributes(backend::VertexLayout& layout, const backend::ProgramState* state);

// Gives the band program the scale of a point for the renderer's viewport:
// the pixels a point covers are the director's view's pixel factor times its
// design scale, as for the viewport and the 2D lines; 1 without a view.
void setLineBandScale(backend::ProgramState* state, const backend::UniformLocation& location, const Renderer& renderer);

} // namespace kite
