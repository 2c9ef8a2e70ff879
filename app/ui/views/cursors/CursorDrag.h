#pragma once

#include "base/Vec2.h"

#include <cstddef>

struct CursorSettings;

// The plot a cursors layer covers, and which of its cursor pairs it shows.
struct CursorPlot {
    float width = 0.0f;
    float height = 0.0f;
    bool frequencyCursors = true; // the vertical pair is the spectrum's frequency pair
    bool waterfallMode = false;

    // The waterfall's cursors: both pairs always, the horizontal one
    // marking time.
    bool waterfall() const { return frequencyCursors && waterfallMode; }
};

// The position pairs of CursorSettings::positions, as fractions of the plot.
namespace CursorPairs {
constexpr size_t vertical = 0;      // x of the vertical cursors
constexpr size_t horizontal = 2;    // y of the horizontal cursors
constexpr size_t waterfallTime = 4; // y of the waterfall's time cursors
// The reference pairs the power read-outs measure phase and ratio against.
constexpr size_t horizontalReference = 6;
constexpr size_t verticalReference = 8;
} // namespace CursorPairs

// Which pairs a plot shows, which position pair its horizontal cursors
// use, and the selected cursor (0 or 1) of each pair.
bool showsVerticalCursors(const CursorSettings& cursors, const CursorPlot& plot);
bool showsHorizontalCursors(const CursorSettings& cursors, const CursorPlot& plot);
size_t horizontalPairOf(const CursorPlot& plot);
size_t selectedCursor(const CursorSettings& cursors);

// One touch dragging cursors. A touch catches the vertical or horizontal
// cursors within tolerance points of it; the selected cursor of a pair wins
// a tie. Positions and the selection live in CursorSettings, so the touch
// itself keeps only which pairs it drags.
class CursorDrag {
public:
    // Whether the touch at p (plot points) catches a cursor; when it does
    // the drag starts and the selection may move to the caught cursor.
    bool begin(CursorSettings& cursors, const CursorPlot& plot, kite::Vec2 p, float tolerance);
    // Moves the caught pairs by the touch's movement in points: only the
    // selected cursor, or with tracking both, keeping their distance as the
    // pair meets an edge. Positions stay within 0 to 1.
    void move(CursorSettings& cursors, const CursorPlot& plot, kite::Vec2 delta) const;
    void end() { vertical_ = horizontal_ = false; }

    bool draggingVertical() const { return vertical_; }
    bool draggingHorizontal() const { return horizontal_; }

private:
    bool vertical_ = false;
    bool horizontal_ = false;
};

// Whether a touch at p would catch a cursor of the plot.
bool isNearCursor(const CursorSettings& cursors, const CursorPlot& plot, kite::Vec2 p, float tolerance);
