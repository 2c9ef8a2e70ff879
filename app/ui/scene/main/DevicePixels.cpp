/*
 * Finds how many device pixels one point of a node covers along x, and rounds coordinates to whole
 * pixels.
 */
#include "ui/scene/main/DevicePixels.h"

#include "2d/Node.h"
#include "base/Director.h"
#include "platform/GLView.h"

#include <cmath>

float devicePixelsPerPoint(const kite::Node& node)
{
    const kite::GLView* view = kite::Director::getInstance()->getOpenGLView();
    const float screen = view ? view->getPixelFactor() * view->getScaleX() : 1.0f;
    const float pixels = screen * std::fabs(node.getNodeToWorldTransform().m[0]);
    // Never zero, so the result can be divided by.
    return std::isfinite(pixels) && pixels > 0.0f ? pixels : 1.0f;
}

// At 2 pixels per point, 10.3 becomes 21 / 2 = 10.5.
float onDevicePixel(float x, float pixelsPerPoint) { return std::round(x * pixelsPerPoint) / pixelsPerPoint; }
