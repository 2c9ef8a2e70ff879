#pragma once

#include "base/Types.h"

namespace kite {
class DrawNode;
}

// The box a dragged level's value sits in, with the level's line running
// up to it from the left edge and on from it to lineEnd, and a bracket of
// short ticks at either side: x0, bottom and size place the box, y is the
// line's height, tick the ticks' length.
struct ValueBox {
    float x0;
    float bottom;
    float width;
    float height;
    float y;
    float lineEnd;
    float tick;
};
void drawValueBox(kite::DrawNode& node, const ValueBox& box, const kite::Color4F& fill, const kite::Color4F& line);
