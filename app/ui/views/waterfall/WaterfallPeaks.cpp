/*
 * Finds the strongest levels along two time cursors and two vertical cursors, then turns them into
 * coloured icon positions. findWaterfallPeaks() fills the groups alternately, time then vertical,
 * and placePeakIcons() relies on the same order when it tells them apart by even and odd numbers.
 * A vertical peak is remembered by its record's age, so the groups should be placed with the
 * history they were found in, before newer sweeps shift the ages.
 */
#include "ui/views/waterfall/WaterfallPeaks.h"

#include "state/SweepHistory.h"
#include "ui/views/common/ColorMap.h"
#include "ui/views/waterfall/WaterfallTiming.h"

#include <algorithm>
#include <cmath>

namespace {

using Group = std::array<PeakMarker, 5>;

// Keeps the five highest candidates, earlier ones in front of equal ones.
void insert(Group& group, int32_t index, float level, float lowest)
{
    // Written as a negation so that a level that is not a number fails the comparison and is
    // dropped too.
    if (!(level >= lowest))
        return;
    for (size_t k = 0; k < group.size(); ++k) {
        if (group[k].empty() || group[k].level < level) {
            // With 9 and 7 held, an 8 takes slot 1 and moves the 7 to slot 2; whatever was in the
            // last slot falls out.
            std::move_backward(group.begin() + static_cast<long>(k), group.end() - 1, group.end());
            group[k] = {index, level};
            return;
        }
    }
}

// Binary search, which needs the records in ascending time order. Gives size() when every record
// is earlier, and 0 for an empty history.
size_t firstAtOrAfter(const SweepHistory& sweeps, int64_t timeMs)
{
    size_t low = 0;
    size_t high = sweeps.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (sweeps.timeMs(middle) < timeMs)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The records of the row under a time cursor, half-open: the first record
// at or after the row's end belongs to the next row.
void timeGroup(Group& group, const WaterfallPeakInput& in, float y, float lowest)
{
    const SweepHistory& sweeps = *in.sweeps;
    // Zero at the top edge and negative below it. At height 200 and y 0.75 this is -50 points,
    // which with a span of 60000 ms puts the cursor 15000 ms before the display time.
    const float fromTop = y * in.height - in.height;
    const auto t = static_cast<int64_t>(
        std::trunc(static_cast<double>(in.displayTimeMs) + fromTop * (static_cast<double>(in.timeSpanMs) / in.height)));
    // The row comes from the offset into the window, on the grid the painted rows use. With the
    // window starting at 1000, a period of 100 and t at 1250, q is 250, the row is 2 and its
    // records lie from 1200 up to, but not including, 1300.
    const int64_t q = t - static_cast<int64_t>(in.windowStartMs);
    const int64_t row = q / in.rowPeriodMs;
    const int64_t rowStart = t - q % in.rowPeriodMs;
    const int64_t rowEnd = static_cast<int64_t>(in.windowStartMs) + (row + 1) * in.rowPeriodMs;
    const size_t first = firstAtOrAfter(sweeps, rowStart);
    const size_t end = firstAtOrAfter(sweeps, rowEnd);
    for (size_t r = first; r < end; ++r) {
        const float* levels = sweeps.levels(r);
        for (int32_t i = 0; i < in.points; ++i)
            insert(group, i, levels[i], lowest);
    }
}

// The cursor's point in every record, newest first; only points inside the
// sweep and not above the painted limit.
void verticalGroup(Group& group, const WaterfallPeakInput& in, float x, float lowest)
{
    const float point = static_cast<float>(in.points) / in.width * x * in.width;
    const int32_t limit = std::min(in.points, in.pointLimit);
    // A width of 0 makes the point not a number, which the negated range test also turns away
    // before the cast.
    if (!(point >= 0.0f && point < static_cast<float>(limit)))
        return;
    const auto b = static_cast<size_t>(point);
    const SweepHistory& sweeps = *in.sweeps;
    // Going from the newest record back leaves the newer of two equal peaks in front.
    for (size_t age = 0; age < sweeps.size(); ++age)
        insert(group, static_cast<int32_t>(age), sweeps.levels(sweeps.size() - 1 - age)[b], lowest);
}

} // namespace

WaterfallPeakGroups findWaterfallPeaks(const WaterfallPeakInput& in, float lowest)
{
    WaterfallPeakGroups groups{};
    // The period is a divisor in timeGroup(), and more points than a sweep holds would read past
    // the end of its levels.
    if (!in.sweeps || in.sweeps->empty() || in.rowPeriodMs < 1 || in.points <= 0 ||
        static_cast<size_t>(in.points) > in.sweeps->pointsPerSweep())
        return groups;
    for (size_t cursor = 0; cursor < 2; ++cursor) {
        timeGroup(groups[2 * cursor], in, in.timeCursors[cursor], lowest);
        verticalGroup(groups[2 * cursor + 1], in, in.verticalCursors[cursor], lowest);
    }
    return groups;
}

std::vector<PeakIcon> placePeakIcons(const WaterfallPeakGroups& groups, const WaterfallPeakInput& in,
                                     uint32_t timeCount, uint32_t verticalCount, const waterfall::Levels& levels,
                                     const ColorMap& colours)
{
    std::vector<PeakIcon> icons;
    const size_t records = in.sweeps ? in.sweeps->size() : 0;
    const auto colourOf = [&](float level) {
        const uint8_t* rgb = colours.data() + 3 * std::min<uint32_t>(levels.index(level), colours.count() - 1);
        return std::array<uint8_t, 3>{rgb[0], rgb[1], rgb[2]};
    };
    // The display time down to the time one device pixel of the height
    // spans: every icon then moves its pixel at the same pass, one frame
    // for them all, instead of each at its own.
    double steppedDisplay = static_cast<double>(in.displayTimeMs);
    if (in.pixelsPerPoint > 0.0f && in.height > 0.0f && in.timeSpanMs > 0) {
        // At height 300, two pixels a point and a span of 60000 ms, a pixel lasts 100 ms, so a
        // display time of 12345 is stepped down to 12300.
        const double pixelMs =
            static_cast<double>(in.timeSpanMs) / (static_cast<double>(in.height) * in.pixelsPerPoint);
        steppedDisplay = std::floor(steppedDisplay / pixelMs) * pixelMs;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const bool time = g % 2 == 0;
        const size_t cursor = g / 2;
        const size_t count = std::min<size_t>(time ? timeCount : verticalCount, groups[g].size());
        for (size_t u = 0; u < count; ++u) {
            const PeakMarker& peak = groups[g][u];
            // An age beyond the history would wrap the unsigned subtraction that finds its record
            // below.
            if (peak.empty() || (!time && static_cast<size_t>(peak.index) >= records))
                continue;
            if (time) {
                const float step = in.width / static_cast<float>(in.points);
                // Half a step puts the icon over the middle of the point's column: at width 800
                // and 400 points, index 10 lands at 21.
                icons.push_back({static_cast<float>((peak.index + 0.5) * step), in.timeCursors[cursor] * in.height,
                                 colourOf(peak.level)});
            } else {
                const int64_t recordTime = in.sweeps->timeMs(records - 1 - static_cast<size_t>(peak.index));
                const double y = static_cast<double>(recordTime) - steppedDisplay;
                // A record at the display time sits at the top edge. At height 300 and a span of
                // 60000 ms, one 15000 ms older sits 75 points lower, at 225.
                const double placed =
                    y * (static_cast<double>(in.height) / static_cast<double>(in.timeSpanMs)) + in.height;
                icons.push_back(
                    {in.verticalCursors[cursor] * in.width, static_cast<float>(placed), colourOf(peak.level)});
            }
        }
    }
    return icons;
}
