/*
 * Turns line segments into triangle vertices and supplies the layout and scale they are drawn
 * with. Corner offsets are stored in points and converted through a separate uniform, so the
 * vertices can be kept when the viewport or view scale changes, provided setLineBandScale is
 * called again.
 */
#include "2d/LineBands3D.h"

#include "2d/VertexAttributes.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/backend/ProgramState.h"

#include <algorithm>
#include <cmath>

namespace kite {

namespace {

// Which end a corner sits at, and on which side of the segment, in the
// order of the band's two triangles.
struct CornerPlace {
    float end;
    float side;
};

// Both triangles share the diagonal from the first end's negative side to the second end's
// positive side.
constexpr CornerPlace kCornerPlaces[kLineBandCornersPerSegment] = {
    {0.0f, -1.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f},
};

float pixelsPerPoint()
{
    const GLView* view = Director::getInstance()->getOpenGLView();
    const float pixels = view ? view->getPixelFactor() * view->getScaleX() : 1.0f;
    return std::isfinite(pixels) && pixels > 0.0f ? pixels : 1.0f;
}

} // namespace

void appendLineBand(const LineBandEnd& first, const LineBandEnd& second, float width, std::vector<LineBandCorner>& out)
{
    const float half = (width > 0.0f ? width : 1.0f) * 0.5f;
    for (const CornerPlace& place : kCornerPlaces) {
        const LineBandEnd& own = place.end > 0.0f ? second : first;
        // Both ends go in the same order at each corner, so the six agree on the line's direction.
        // A width of 4 gives across values of -2 and 2.
        out.push_back(LineBandCorner{first.x, first.y, first.z, place.end, second.x, second.y, second.z,
                                     place.side * half, own.r, own.g, own.b, own.a});
    }
}

void setLineBandAttributes(backend::VertexLayout& layout, const backend::ProgramState* state)
{
    // The offsets and the stride follow LineBandCorner's three groups of four floats and must
    // change together with it.
    setVertexAttributes(layout, state,
                        {{"a_position", backend::VertexFormat::FLOAT4, 0, false},
                         {"a_other", backend::VertexFormat::FLOAT4, 16, false},
                         {"a_color", backend::VertexFormat::FLOAT4, 32, false}},
                        sizeof(LineBandCorner));
}

void setLineBandScale(backend::ProgramState* state, const backend::UniformLocation& location, const Renderer& renderer)
{
    const Renderer::Viewport& viewport = renderer.getViewport();
    const float pixels = pixelsPerPoint();
    // Normalized device coordinates span 2 across the viewport: at 2 pixels a point and a width of
    // 800, a point is 0.005. The lower bound of 1 avoids a division by zero.
    const float pointToNdc[2] = {2.0f * pixels / static_cast<float>(std::max(viewport.width, 1u)),
                                 2.0f * pixels / static_cast<float>(std::max(viewport.height, 1u))};
    state->setUniform(location, pointToNdc, sizeof pointToNdc);
}

} // namespace kite
