#pragma once

#include "base/Rect.h"

// Where the main scene puts its plots, in points of the visible area: the
// toolbar and the read-outs share a strip of menu-bar height along the
// bottom edge, the plot fills what lies above it, split in two halves for
// the spectrum above the waterfall.
struct SceneGeometry {
    kite::Vec2 origin;  // the visible origin
    kite::Size visible; // the visible size
    float menuBarHeight = 0.0f;

    kite::Rect plot() const;
    kite::Rect upperHalf() const;
    kite::Rect lowerHalf() const;

    // The director's visible area with the menu controller's bar height.
    static SceneGeometry current();
};

// The rectangle one point in from every edge, where plot layers other than
// the grids draw, so the grid's frame stays visible around them.
kite::Rect innerRect(const kite::Rect& rect);
