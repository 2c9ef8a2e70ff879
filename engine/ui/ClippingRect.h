#pragma once

#include "base/Rect.h"
#include "base/Vec2.h"

namespace kite::ui {

// The world rectangle a clipping layout clips to: its own rectangle
// (corner from its world position and anchor, extent scaled to the world),
// cut to the rectangle of the nearest clipping layout above it when there
// is one. The cut measures from the world position itself, not from the
// anchor-corrected corner, and never leaves a negative extent.
Rect clippingRectWithin(const Vec2& worldPosition, const Vec2& anchor, float scissorWidth, float scissorHeight,
                        const Rect* parentRect);

} // namespace kite::ui
