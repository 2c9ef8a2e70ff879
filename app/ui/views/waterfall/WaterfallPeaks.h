#pragma once

#include "state/PeakMarker.h"

#include <array>
#include <cstdint>
#include <vector>

class ColorMap;
class SweepHistory;

namespace waterfall {
class Levels;
}

// The strongest levels along the waterfall's four cursor lines, in the
// order first time cursor, first vertical cursor, second time cursor,
// second vertical cursor; five per line, highest first, empty ones last.
using WaterfallPeakGroups = std::array<std::array<PeakMarker, 5>, 4>;

struct WaterfallPeakInput {
    const SweepHistory* sweeps = nullptr;
    int32_t points = 0;
    int32_t pointLimit = 0; // the highest point index the waterfall paints
    int64_t displayTimeMs = 0;
    uint64_t windowStartMs = 0;
    int64_t rowPeriodMs = 0;
    int64_t timeSpanMs = 0;
    float width = 0.0f;
    float height = 0.0f;
    std::array<float, 2> timeCursors{};     // y, fractions of the height, 0 bottom
    std::array<float, 2> verticalCursors{}; // x, fractions of the width
    // Device pixels per point along the height: the vertical cursors'
    // icons step with the display time a whole pixel at a time, all at
    // once; 0 places them at the display time itself.
    float pixelsPerPoint = 0.0f;
};

// Time cursor groups: the points of the records in the cursor's row
// (index = the point); vertical cursor groups: the cursor's point in every
// record (index = the record's age, 0 the newest). Levels below lowest or
// not a number are no candidates.
WaterfallPeakGroups findWaterfallPeaks(const WaterfallPeakInput& input, float lowest);

// A peak icon: its bottom centre on the peak, in the colour of its level.
struct PeakIcon {
    float x, y;
    std::array<uint8_t, 3> colour;
};

// The icons of the first timeCount entries of each time group and the
// first verticalCount of each vertical group that hold a peak.
std::vector<PeakIcon> placePeakIcons(const WaterfallPeakGroups& groups, const WaterfallPeakInput& input,
                                     uint32_t timeCount, uint32_t verticalCount, const waterfall::Levels& levels,
                                     const ColorMap& colours);
