/*
 * Works out how many device pixels one point of a node covers, from the view's factors and the
 * node's world transform, and rounds positions to that grid.
 */
#include "ui/views/common/DevicePixels.h"

#include "2d/Node.h"
#include "base/Director.h"
#include "platform/GLView.h"

#include <cmath>

namespace {

float devicePixelsAlong(float screen, float world)
{
    const float pixels = screen * std::fabs(world);
    // A zero, infinite or NaN density becomes 1, which keeps the division in onDevicePixel
    // defined.
    return std::isfinite(pixels) && pixels > 0.0f ? pixels : 1.0f;
}

} // namespace

float devicePixelsPerPoint(const kite::Node& node)
{
    const kite::GLView* view = kite::Director::getInstance()->getOpenGLView();
    return devicePixelsAlong(view ? view->getPixelFactor() * view->getScaleX() : 1.0f,
                             node.getNodeToWorldTransform().m[0]);
}

float devicePixelsPerPointY(const kite::Node& node)
{
    const kite::GLView* view = kite::Director::getInstance()->getOpenGLView();
    return devicePixelsAlong(view ? view->getPixelFactor() * view->getScaleY() : 1.0f,
                             node.getNodeToWorldTransform().m[5]);
}

// At 2 pixels per point, 10.3 becomes 21 / 2 = 10.5.
float onDevicePixel(float x, float pixelsPerPoint) { return std::round(x * pixelsPerPoint) / pixelsPerPoint; }
