/*
 * Turns a touch into moves of the cursor positions, which are fractions of the plot. begin
 * compares the touch with the pairs the plot shows, records which it caught and may change the
 * selected cursor; move then shifts those pairs by the touch's movement over the plot's size,
 * until end clears them. Both pairs share one activeCursor, so a single touch cannot drag
 * different cursors of the two.
 */
#include "ui/views/cursors/CursorDrag.h"

#include "records/CursorSettings.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The plot is widened by the tolerance on every side, so a cursor lying on an edge can also be
// caught from just outside.
bool inReach(const CursorPlot& plot, kite::Vec2 p, float tolerance)
{
    return p.x >= -tolerance && p.x <= plot.width + tolerance && p.y >= -tolerance && p.y <= plot.height + tolerance;
}

// The cursor of a pair at coordinate c along a side of length points that
// a touch catches: the other one only when strictly nearer.
std::optional<size_t> pick(const float* pair, size_t selected, float c, float length, float tolerance)
{
    // The selected index must be 0 or 1 for this to name the other cursor.
    const size_t other = 1 - selected;
    const float toSelected = std::fabs(c - length * pair[selected]);
    const float toOther = std::fabs(c - length * pair[other]);
    if (!(toSelected <= tolerance || toOther <= tolerance))
        return std::nullopt;
    // With length 80 and positions 0.5 (selected) and 0.75, the cursors lie at 40 and 60. With a
    // tolerance of 12, a touch at 50 is 10 from both and keeps the selected one; at 51 the other
    // is nearer, 9 against 11, and wins.
    return toOther < toSelected ? other : selected;
}

void slide(float* pair, size_t selected, float step, bool tracking)
{
    const size_t other = 1 - selected;
    if (!tracking) {
        pair[selected] = std::clamp(pair[selected] + step, 0.0f, 1.0f);
        return;
    }
    // Signed and taken before the step, so the pair can be put back at the same spacing. Selected
    // 0.75 and other 0.5 with a step of 0.5 reach 1.25 and 1.0; the selected one is set to 1 and
    // the other to 1 - 0.25 = 0.75.
    const float distance = pair[selected] - pair[other];
    pair[selected] += step;
    pair[other] += step;
    if (pair[selected] > 1.0f) {
        pair[selected] = 1.0f;
        pair[other] = 1.0f - distance;
    }
    // When both pass the top, the correction above can leave the other cursor over 1, and this one
    // then brings both back in range.
    if (pair[other] > 1.0f) {
        pair[other] = 1.0f;
        pair[selected] = 1.0f + distance;
    }
    if (pair[selected] < 0.0f) {
        pair[selected] = 0.0f;
        pair[other] = -distance;
    }
    if (pair[other] < 0.0f) {
        pair[other] = 0.0f;
        pair[selected] = distance;
    }
}

} // namespace

// Any non-zero activeCursor counts as 1, which keeps the result a valid offset into a pair.
size_t selectedCursor(const CursorSettings& cursors) { return cursors.activeCursor ? 1 : 0; }

bool showsVerticalCursors(const CursorSettings& cursors, const CursorPlot& plot)
{
    return cursors.verticalSelected || plot.waterfall();
}

bool showsHorizontalCursors(const CursorSettings& cursors, const CursorPlot& plot)
{
    return cursors.horizontalSelected || plot.waterfall();
}

size_t horizontalPairOf(const CursorPlot& plot)
{
    return plot.waterfall() ? CursorPairs::waterfallTime : CursorPairs::horizontal;
}

bool CursorDrag::begin(CursorSettings& cursors, const CursorPlot& plot, kite::Vec2 p, float tolerance)
{
    if (!cursors.cursorsOn || !inReach(plot, p, tolerance))
        return false;
    const size_t selected = selectedCursor(cursors);
    std::optional<size_t> verticalPick;
    std::optional<size_t> horizontalPick;
    if (showsVerticalCursors(cursors, plot))
        verticalPick = pick(&cursors.positions[CursorPairs::vertical], selected, p.x, plot.width, tolerance);
    if (showsHorizontalCursors(cursors, plot))
        horizontalPick = pick(&cursors.positions[horizontalPairOf(plot)], selected, p.y, plot.height, tolerance);
    vertical_ = verticalPick.has_value();
    horizontal_ = horizontalPick.has_value();
    // Both pairs stay caught only when they agree on the cursor. Otherwise exactly one of them was
    // caught by its selected cursor; that pair is kept and activeCursor does not change.
    if (vertical_ && horizontal_) {
        if (*verticalPick == *horizontalPick)
            cursors.activeCursor = static_cast<uint8_t>(*verticalPick);
        else if (*verticalPick == selected)
            horizontal_ = false;
        else
            vertical_ = false;
    } else if (horizontal_) {
        cursors.activeCursor = static_cast<uint8_t>(*horizontalPick);
    } else if (vertical_) {
        cursors.activeCursor = static_cast<uint8_t>(*verticalPick);
    }
    return vertical_ || horizontal_;
}

void CursorDrag::move(CursorSettings& cursors, const CursorPlot& plot, kite::Vec2 delta) const
{
    const size_t selected = selectedCursor(cursors);
    const bool tracking = cursors.tracking == CursorTracking::tracking;
    // Tested again because a pair caught in begin may no longer be shown. The divisions need a
    // plot of non-zero size.
    if (vertical_ && showsVerticalCursors(cursors, plot))
        slide(&cursors.positions[CursorPairs::vertical], selected, delta.x / plot.width, tracking);
    if (horizontal_ && showsHorizontalCursors(cursors, plot))
        slide(&cursors.positions[horizontalPairOf(plot)], selected, delta.y / plot.height, tracking);
}

bool isNearCursor(const CursorSettings& cursors, const CursorPlot& plot, kite::Vec2 p, float tolerance)
{
    if (!cursors.cursorsOn || !inReach(plot, p, tolerance))
        return false;
    // The 0 passed as the selected cursor only settles ties, which do not matter when the question
    // is whether anything was caught.
    const auto near = [&](size_t pair, float c, float length) {
        return pick(&cursors.positions[pair], 0, c, length, tolerance).has_value();
    };
    if (showsVerticalCursors(cursors, plot) && near(CursorPairs::vertical, p.x, plot.width))
        return true;
    return showsHorizontalCursors(cursors, plot) && near(horizontalPairOf(plot), p.y, plot.height);
}
