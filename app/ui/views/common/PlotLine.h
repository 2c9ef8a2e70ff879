#pragma once

#include "base/Types.h"
#include "base/Vec2.h"

// One straight line of a view's geometry, in the view's points.
struct PlotLine {
    kite::Vec2 from;
    kite::Vec2 to;
    kite::Color4F colour;
};
