/*
 * Stores the cursor position and moves the pointer trail to it.
 */
#include "base/EventMouse.h"

namespace kite {

void EventMouse::setCursorPosition(float x, float y)
{
    _x = x;
    _y = y;
    moveTo(Vec2(x, y), false);
}

} // namespace kite
