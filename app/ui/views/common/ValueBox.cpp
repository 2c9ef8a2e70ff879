/*
 * Draws a value's box as one filled rectangle, then eight lines over it.
 */
#include "ui/views/common/ValueBox.h"

#include "2d/DrawNode.h"

#include <array>

void drawValueBox(kite::DrawNode& node, const ValueBox& b, const kite::Color4F& fill, const kite::Color4F& line)
{
    const float x1 = b.x0 + b.width;
    const float top = b.bottom + b.height;
    node.drawSolidRect({b.x0, b.bottom}, {x1, top}, fill);
    // The level's line stops at x0 and resumes at x1, leaving the inside free. Ticks point inward:
    // with x0 = 10, width = 40 and tick = 5 they span 10 to 15 and 45 to 50.
    const std::array<std::array<kite::Vec2, 2>, 8> lines{{
        {{{0, b.y}, {b.x0, b.y}}},
        {{{b.x0, b.bottom}, {b.x0 + b.tick, b.bottom}}},
        {{{b.x0, b.bottom}, {b.x0, top}}},
        {{{b.x0, top}, {b.x0 + b.tick, top}}},
        {{{x1 - b.tick, b.bottom}, {x1, b.bottom}}},
        {{{x1, b.bottom}, {x1, top}}},
        {{{x1 - b.tick, top}, {x1, top}}},
        {{{x1, b.y}, {b.lineEnd, b.y}}},
    }};
    for (const auto& l : lines)
        node.drawLine(l[0], l[1], line);
}
