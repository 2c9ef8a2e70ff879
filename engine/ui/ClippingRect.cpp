/*
 * Computes a clip rectangle as plain arithmetic on its arguments, trimming one side at a time.
 */
#include "ui/ClippingRect.h"

namespace kite::ui {

Rect clippingRectWithin(const Vec2& worldPosition, const Vec2& anchor, float scissorWidth, float scissorHeight,
                        const Rect* parentRect)
{
    Rect rect(worldPosition.x - anchor.x * scissorWidth, worldPosition.y - anchor.y * scissorHeight, scissorWidth,
              scissorHeight);
    if (!parentRect) {
        return rect;
    }
    const Rect& p = *parentRect;
    // With anchor 0, x 50 and width 100 inside a parent spanning 80 to 120, the left cut of 30
    // leaves 70 and the right cut of 30 leaves 40, starting at 80.
    const float leftOffset = worldPosition.x - p.origin.x;
    if (leftOffset < 0.0f) {
        rect.origin.x = p.origin.x;
        rect.size.width += leftOffset;
    }
    const float rightOffset = (worldPosition.x + scissorWidth) - (p.origin.x + p.size.width);
    if (rightOffset > 0.0f) {
        rect.size.width -= rightOffset;
    }
    const float topOffset = (worldPosition.y + scissorHeight) - (p.origin.y + p.size.height);
    if (topOffset > 0.0f) {
        rect.size.height -= topOffset;
    }
    const float bottomOffset = worldPosition.y - p.origin.y;
    if (bottomOffset < 0.0f) {
        rect.origin.y = p.origin.y;
        rect.size.height += bottomOffset;
    }
    // A rectangle wholly outside its parent is cut by more than its extent.
    if (rect.size.width < 0.0f) {
        rect.size.width = 0.0f;
    }
    if (rect.size.height < 0.0f) {
        rect.size.height = 0.0f;
    }
    return rect;
}

} // namespace kite::ui
