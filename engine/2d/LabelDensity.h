#pragma once

#include "base/Director.h"
#include "platform/GLView.h"

#include <cmath>

namespace kite {

// The density a label's text is drawn at: the window's pixels per frame
// point, 1 without a window. TrueType glyphs are rasterised at it and
// system-font bitmaps drawn at it, both shown at its inverse.
inline float labelGlyphDensity()
{
    const Director* director = Director::getInstance();
    const GLView* view = director ? director->getOpenGLView() : nullptr;
    const float density = view ? view->getPixelFactor() : 1.0f;
    return std::isfinite(density) && density > 0.0f ? density : 1.0f;
}

} // namespace kite
